#include "session/draft_session.h"

#include "check/placeholder_names.h"
#include "check/reference_doses.h"
#include "check/regimen_check.h"
#include "draft/draft_document.h"
#include "generate/module_builder.h"
#include "settings/settings.h"

#include <exception>

namespace kavenor {

PreviewInput preview_input(const DraftSnapshot &snapshot)
{
    PreviewInput input;
    // A protocol box that holds code (a draft from someone else, say) is
    // never run.
    input.refusal = protocol_refusal(snapshot.draft);
    if (input.refusal)
        return input;
    try {
        const BuiltModule module = build_module(snapshot.draft);
        input.request = run_request(module.text, module.lines);
        input.request->patients = {{QString(), snapshot.patient}};
        // The numbers create() computed, for the placeholders' values on
        // hover in the text boxes.
        input.request->variables = true;
    } catch (const std::exception &) {
        // A draft too large for memory: no module until the next change.
        input.request.reset();
    }
    return input;
}

DraftSession::DraftSession(Settings &settings, QObject *parent)
    : QObject(parent)
    , settings_(settings)
    , document_(new DraftDocument(this))
    , patient_(settings.sample_patient())
{
    timer_.setSingleShot(true);
    timer_.setInterval(DEFAULT_DELAY_MS);
    connect(&timer_, &QTimer::timeout, this, &DraftSession::refresh);
    connect(document_, &DraftDocument::changed, this, &DraftSession::changed);
    // The clinic's entries changed in the editor: the next snapshot holds
    // the doses against them.
    connect(&settings_, &Settings::changed, this, [this](SettingsKey key) {
        if (key != SettingsKey::DrugReference)
            return;
        load_reference();
        timer_.start();
    });
    load_reference();
}

DraftSession::~DraftSession() = default;

void DraftSession::load_reference()
{
    reference_ = checking_reference(settings_.drug_reference());
}

void DraftSession::set_delay(int milliseconds)
{
    timer_.setInterval(milliseconds);
}

void DraftSession::changed()
{
    timer_.start();
}

void DraftSession::set_sample_patient(const Patient &patient)
{
    if (patient == patient_)
        return;
    patient_ = patient;
    patient_entered_ = true;
    timer_.start();
}

DraftSnapshotPtr DraftSession::snapshot()
{
    if (!last_ || timer_.isActive())
        refresh();
    return last_;
}

void DraftSession::refresh()
{
    timer_.stop();
    if (patient_entered_) {
        settings_.set_sample_patient(patient_);
        patient_entered_ = false;
    }
    auto snapshot = std::make_shared<DraftSnapshot>();
    snapshot->draft = document_->draft();
    snapshot->patient = patient_;
    snapshot->reference = reference_.reference;
    snapshot->findings = check_regimen(snapshot->draft, reference_);
    snapshot->names = std::make_shared<const PlaceholderNames>(snapshot->draft);
    last_ = std::move(snapshot);
    emit snapshot_ready(last_);
}

} // namespace kavenor
