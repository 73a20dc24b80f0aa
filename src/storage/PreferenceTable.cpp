#include "storage/PreferenceTable.h"

#include <array>

namespace vimbra {

namespace {
constexpr PrefKind C = PrefKind::Check;
constexpr PrefKind R = PrefKind::Radio;
constexpr PrefKind T = PrefKind::Text;

constexpr std::array<PrefDef, 36> kPreferences{{
    {"ContextVimbra", C, "true", ""},
    {"ContextKorvel", C, "true", ""},
    {"SizeOriginal", R, "true", "size"},
    {"Size800", R, "false", "size"},
    {"Size1200", R, "false", "size"},
    {"Size1600", R, "false", "size"},
    {"SizeResizeIf", C, "false", ""},
    {"SizeResizeKB", T, "500", ""},
    {"QPNG", R, "true", "quality"},
    {"QJpeg100", R, "false", "quality"},
    {"QJpeg85", R, "false", "quality"},
    {"QLower", C, "true", ""},
    {"QSize", T, "500", ""},
    {"OptCopyToClipboard", C, "false", ""},
    {"OptLaunchInBrowser", C, "false", ""},
    {"OptCloseApp", C, "false", ""},
    {"OptUsePrimaryMonitor", C, "false", ""},
    {"OptCheckNewVersion", C, "true", ""},
    {"OptEnableLogging", C, "false", ""},
    {"DateNaming", C, "true", ""},
    {"MPCFix", C, "true", ""},
    {"RemoveExt", C, "true", ""},
    {"AppNaming", C, "true", ""},
    {"Regional", R, "false", "date"},
    {"Japanese", R, "true", "date"},
    {"European", R, "false", "date"},
    {"American", R, "false", "date"},
    {"DateSeparator", T, "-", ""},
    {"OptUseAlpha", C, "false", ""},
    {"OptUseAlphaShort", C, "true", ""},
    {"OptUseAMPM", C, "false", ""},
    {"OptUseMs", C, "false", ""},
    {"UseAppFolder", R, "true", "folder"},
    {"UseCustomFolder", R, "false", "folder"},
    {"FolderEdit", T, "screenshot", ""},
    // Captures open in the editor before they are handed on.
    {"OptEditCaptures", C, "false", ""},
}};
} // namespace

std::span<const PrefDef> SettingsPreferences() {
    return kPreferences;
}

const PrefDef* FindPreference(const QString& control) {
    for (const auto& d : kPreferences)
        if (control == QLatin1String(d.control))
            return &d;
    return nullptr;
}

QString StoredName(const PrefDef& def) {
    return QLatin1String(def.control) +
           (def.kind == PrefKind::Text ? QLatin1String("_Text") : QLatin1String("_Checked"));
}

} // namespace vimbra
