#pragma once
#include <QString>

namespace vimbra {

class PreferenceStore;

// Read access to the preferences, by control name ("Size800", "QSize", ...). In the program the
// settings window's controls answer (they are the live store); elsewhere the stored values do.
class Preferences {
public:
    virtual ~Preferences() = default;
    // Check boxes and radio buttons: ticked or selected.
    virtual bool isChecked(const QString& control) const = 0;
    // Edits: the text.
    virtual QString text(const QString& control) const = 0;
};

// The preferences as stored, for programs without the settings window (the command-line
// uploader). A missing or unreadable value gives the laid-out state.
class StoredPreferences final : public Preferences {
public:
    explicit StoredPreferences(const PreferenceStore& store) : store_(store) {}
    bool isChecked(const QString& control) const override;
    QString text(const QString& control) const override;

private:
    const PreferenceStore& store_;
};

} // namespace vimbra
