#pragma once
#include "app/handoff/HandOffTarget.h"

#include <QStringList>

// Records what a hand-off did, in order: "add <path>", "host <n>", "arm", "show",
// "capture <word>", "destination <name>", "offer <path>".
class RecordingTarget final : public vimbra::HandOffTarget {
public:
    QStringList events;
    void AddFileToList(const QString& path) override { events << QStringLiteral("add ") + path; }
    void ArmContinueUploadsTimer() override { events << QStringLiteral("arm"); }
    void SelectUploadHost(int host) override { events << QStringLiteral("host %1").arg(host); }
    // Names the known destinations; any other is refused.
    QStringList destinations;
    bool SelectUploadDestination(const QString& name) override {
        events << QStringLiteral("destination ") + name;
        return destinations.contains(name);
    }
    void OfferDestinationFile(const QString& path) override {
        events << QStringLiteral("offer ") + path;
    }
    void ShowRequest(bool afterFiles) override {
        events << (afterFiles ? QStringLiteral("show after files") : QStringLiteral("show"));
    }
    void RunCaptureCommand(vimbra::CaptureCommand c) override {
        events << QStringLiteral("capture ") + vimbra::CaptureCommandWord(c);
    }
};
