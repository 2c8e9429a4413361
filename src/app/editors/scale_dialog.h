// The modal dialog that chooses the interface scale. "OK" applies the factor
// to the running application at once (fonts, and every widget sized by
// them, of windows that did not choose their own font), stores it in the
// settings and saves them; the next start applies it before any window is
// built.
#pragma once

#include <QDialog>
#include <QStringList>

namespace kavenor {

class PickCombo;
class Settings;

// The offered factors, in order, and the one chosen when the stored factor
// is none of them.
extern const QStringList UI_SCALE_CHOICES;
inline const QString UI_SCALE_FALLBACK = QStringLiteral("1.25");

class ScaleDialog : public QDialog
{
    Q_OBJECT
public:
    ScaleDialog(QWidget *owner, Settings &settings);

    // Shows the dialog and waits until it is closed.
    void run();

    QString chosen() const;

public slots:
    void apply_and_close();

private:
    Settings &settings_;
    PickCombo *combo_ = nullptr;
};

} // namespace kavenor
