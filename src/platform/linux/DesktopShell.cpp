/*
 * Opens desktop helpers (sound settings, web pages, a file's location) without blocking on them.
 * Programs are looked up in PATH and spawned detached with their output discarded. File locations
 * go to the FileManager1 D-Bus service first and fall back to xdg-open on the folder. The public
 * functions return an empty string on success and a user-facing message otherwise, except
 * openWebPage, which returns a flag.
 */
#include "platform/DesktopShell.h"

#include <vector>

#include "GlibPointers.h"
#include "SessionBusAddress.h"

namespace vmp {
namespace {

// A file manager started by the bus to answer may take this long.
constexpr int kFileManagerTimeoutMs = 3000;

struct SoundSettingsProgram {
    const char* desktop;  // the desktop whose own settings these are, "" for any
    const char* program;
    std::vector<const char*> arguments;
};

// pavucontrol opens on its input devices, the tab the voice is about.
const std::vector<SoundSettingsProgram>& soundSettingsPrograms() {
    static const std::vector<SoundSettingsProgram> programs{
        {"", "pavucontrol", {"--tab=4"}},
        {"GNOME", "gnome-control-center", {"sound"}},
        {"KDE", "systemsettings", {"kcm_pulseaudio"}},
        {"X-Cinnamon", "cinnamon-settings", {"sound"}},
        {"MATE", "mate-volume-control", {}},
    };
    return programs;
}

// Returns an absolute path, or an empty string when the name is not on PATH; GLib's newly
// allocated result is copied, then freed.
std::string findProgram(const char* name) {
    gchar* path = g_find_program_in_path(name);
    if (path == nullptr) return {};
    std::string found(path);
    g_free(path);
    return found;
}

// GLib reaps the program through an intermediate child, so nothing is left
// behind when it ends, and no shell sees the arguments.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    // g_spawn_async is not asked to search PATH, so program must already be a full path. argv
    // points into strings that live for the whole call and is null-terminated.
    std::vector<gchar*> argv{const_cast<gchar*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    return g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, nullptr) != FALSE;
}

bool isCurrentDesktop(const char* desktop) {
    const juce::String current = juce::SystemStats::getEnvironmentVariable("XDG_CURRENT_DESKTOP", {});
    // XDG_CURRENT_DESKTOP is a colon-separated list, so "ubuntu:GNOME" matches "GNOME"; the match
    // is case-sensitive.
    return juce::StringArray::fromTokens(current, ":", {}).contains(desktop);
}

bool startSoundSettings(const SoundSettingsProgram& entry) {
    const auto program = findProgram(entry.program);
    return !program.empty() && startDetached(program, {entry.arguments.begin(), entry.arguments.end()});
}

bool showOnBus(const juce::File& target) {
    const auto connection = connectToSessionBus();
    if (connection == nullptr) return false;
    // ShowItems takes URIs rather than paths; a failed conversion gives up before the bus call.
    gchar* uri = g_filename_to_uri(target.getFullPathName().toRawUTF8(), nullptr, nullptr);
    if (uri == nullptr) return false;
    const gchar* uris[] = {uri, nullptr};
    const GVariantPtr reply(g_dbus_connection_call_sync(
        connection.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, nullptr));
    g_free(uri);
    // No reply (error, timeout or no such service) lets the caller fall back to xdg-open.
    return reply != nullptr;
}

bool openFolder(const juce::File& target) {
    // For a file, its containing folder is opened instead.
    const auto folder = target.isDirectory() ? target : target.getParentDirectory();
    const auto program = findProgram("xdg-open");
    return !program.empty() && startDetached(program, {folder.getFullPathName().toStdString()});
}

}  // namespace

// The desktop's own settings first, then pavucontrol, then any other one installed.
juce::String openSoundSettings() {
    const auto& programs = soundSettingsPrograms();
    for (const auto& entry : programs)
        if (*entry.desktop != 0 && isCurrentDesktop(entry.desktop) && startSoundSettings(entry)) return {};
    for (const auto& entry : programs)
        if (startSoundSettings(entry)) return {};
    return "Keine Audioeinstellungen gefunden (pavucontrol ist nicht installiert).";
}

bool openWebPage(const juce::String& url) {
    // Only http and https URLs are handed to xdg-open.
    if (!url.startsWith("https://") && !url.startsWith("http://")) return false;
    const auto program = findProgram("xdg-open");
    return !program.empty() && startDetached(program, {url.toStdString()});
}

juce::String revealInFileManager(const juce::File& target) {
    // A missing target gets the message at once, without trying either way of showing it.
    if (target.exists() && (showOnBus(target) || openFolder(target))) return {};
    return "Kein Dateimanager gefunden. Speicherort:\n" + target.getFullPathName();
}

}  // namespace vmp
