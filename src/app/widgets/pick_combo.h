// A read-only drop-down: the user can only pick one of its choices, but the
// program may put any text into it (a unit the pick-list no longer offers,
// a value from the drug library), which it then shows and returns.
#pragma once

#include <QComboBox>

namespace kavenor {

class PickCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit PickCombo(QWidget *parent = nullptr);

    // Replaces the choices; the shown value stays as it was.
    void set_choices(const QStringList &choices);
    QStringList choices() const;

    void set_value(const QString &value);
    QString value() const;

    // Width in characters, as the form's layout gives it.
    void set_width_chars(int chars);

signals:
    void value_changed(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString off_list_value_; // shown while no choice is selected
};

} // namespace kavenor
