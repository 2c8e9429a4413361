// The open draft and what the panes beside it are made for: the document,
// the sample patient (kept in the settings), and one snapshot of both a
// moment after each change, with what more than one reader needs made once:
// the check's findings and the names its placeholders may use. The check,
// the cycle calendar, the preview and the review sheet all read the same
// snapshot; none of them builds the draft for itself.
#pragma once

#include "check/finding.h"
#include "check/reference_doses.h"
#include "draft/regimen_draft.h"
#include "preview/module_run.h"
#include "preview/patient.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace kavenor {

class DraftDocument;
class PlaceholderNames;
class Settings;

class DrugReference;

struct DraftSnapshot
{
    RegimenDraft draft;
    Patient patient;
    // The drug reference the doses were held against: the shipped one with
    // the clinic's entries from the settings.
    std::shared_ptr<const DrugReference> reference;
    std::vector<Finding> findings;
    std::shared_ptr<const PlaceholderNames> names;
};

using DraftSnapshotPtr = std::shared_ptr<const DraftSnapshot>;

// What the preview runs for a snapshot: the module's run request for the
// sample patient, or the finding that forbids running the draft (a protocol
// box of code), or neither when the module cannot be built (a draft too
// large for memory).
struct PreviewInput
{
    std::optional<RunRequest> request;
    std::optional<Finding> refusal;
};
PreviewInput preview_input(const DraftSnapshot &snapshot);

class DraftSession : public QObject
{
    Q_OBJECT
public:
    // Long enough that typing a word makes one snapshot, short enough to
    // feel live.
    static constexpr int DEFAULT_DELAY_MS = 300;

    // settings: where the sample patient is kept; outlives the session.
    explicit DraftSession(Settings &settings, QObject *parent = nullptr);
    ~DraftSession() override;

    DraftDocument *document() const { return document_; }

    const Patient &sample_patient() const { return patient_; }
    // The drug reference doses are held against: the shipped one with the
    // clinic's entries from the settings.
    const DrugReference &drug_reference() const { return *reference_.reference; }
    // The patient as the user entered it: kept in the settings with the
    // next snapshot.
    void set_sample_patient(const Patient &patient);

    void set_delay(int milliseconds);
    // The snapshot of the draft and patient as they stand: made (and handed
    // out) now when a change is waiting for it.
    DraftSnapshotPtr snapshot();
    // Makes and hands out a snapshot now.
    void refresh();

signals:
    // A snapshot was made: once a moment after a burst of changes.
    void snapshot_ready(const kavenor::DraftSnapshotPtr &snapshot);

private:
    void changed();

    // The reference of the settings' clinic entries, made again when they
    // change; a finding says so when they cannot be read.
    void load_reference();

    Settings &settings_;
    CheckingReference reference_;
    DraftDocument *document_ = nullptr;
    Patient patient_;
    bool patient_entered_ = false; // not yet in the settings
    QTimer timer_;
    DraftSnapshotPtr last_;
};

} // namespace kavenor

Q_DECLARE_METATYPE(kavenor::DraftSnapshotPtr)
