#pragma once

#include <array>

namespace vmp::ui {

// The twelve pages in index order: navigation title (German) and the id that
// names the page's picture in the screenshot export.
struct PageEntry {
    const char* title;
    const char* id;
};

inline constexpr int kPageCount = 12;
inline constexpr int kDashboardPage = 0;
inline constexpr int kCalibrationPage = 2;
inline constexpr int kAccountPage = 11;

inline constexpr std::array<PageEntry, kPageCount> kPages{{
    {"Dashboard", "dashboard"},
    {"Mikrofon & Geräte", "geraete"},
    {"Auto-Kalibrierung", "kalibrierung"},
    {"Equalizer", "equalizer"},
    {"Kompressor & Dynamik", "dynamik"},
    {"Rauschen & Klang", "klang"},
    {"Aufnahme & Vergleich", "aufnahme"},
    {"Presets", "presets"},
    {"Virtuelles Mikrofon", "virtuelles-mikrofon"},
    {"Signalweg", "signalweg"},
    {"Einstellungen", "einstellungen"},
    {"Konto", "konto"},
}};

// Which pages an interface mode (0 Simple, 1 Advanced, 2 Studio) offers.
constexpr bool isPageAvailable(int mode, int index) {
    if (index == kAccountPage) return true;
    if (mode <= 0) return index != 3 && index != 4 && index != 5 && index != 9;
    if (mode == 1) return index != 9;
    return true;
}

}  // namespace vmp::ui
