/*
 * Builds the notification-area icon and its menu. The menu is a list of platform-neutral
 * TrayMenuItem entries, built anew each time it opens, so its ticks and preset list reflect the
 * state at that moment. When createTrayHost provides a platform host, the host receives the icon
 * pixels and callbacks for activation and the menu. Without a host, FrameworkIcon shows the
 * framework's tray icon and turns the same list into a PopupMenu. Either way, activating the icon
 * reopens the window.
 */
#include "app/TrayIcon.h"

#include "app/VelmoraApplication.h"
#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "ui/main/Logo.h"

namespace vmp {
namespace {

const char* const kTooltip = "Velmora Pro – Verarbeitung aktiv";

// The German text is translated each time an item is built, so the menu follows the current
// language.
TrayMenuItem actionItem(const char* german, std::function<void()> action) {
    TrayMenuItem item;
    item.text = vmp::translate(juce::String::fromUTF8(german));
    item.action = std::move(action);
    return item;
}

TrayMenuItem toggleItem(const char* german, bool ticked, std::function<void(bool)> set) {
    // The action captures the tick state from build time and sets its opposite: with mute ticked,
    // a click calls setMute(false).
    auto item = actionItem(german, [set = std::move(set), ticked] { set(!ticked); });
    item.checkable = true;
    item.ticked = ticked;
    return item;
}

TrayMenuItem separator() {
    TrayMenuItem item;
    item.kind = TrayMenuItem::Kind::Separator;
    return item;
}

// Copies pixels row by row as 32-bit ARGB values; a 32×32 logo gives 1024 entries.
TrayIconPixels toPixels(const juce::Image& image) {
    TrayIconPixels pixels{image.getWidth(), image.getHeight(), {}};
    pixels.argb.reserve(static_cast<std::size_t>(pixels.width * pixels.height));
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) pixels.argb.push_back(image.getPixelAt(x, y).getARGB());
    return pixels;
}

// Calls itself for submenus, so nesting of any depth carries over.
void addToPopupMenu(juce::PopupMenu& menu, const std::vector<TrayMenuItem>& items) {
    for (const auto& item : items) {
        switch (item.kind) {
            case TrayMenuItem::Kind::Header:
                menu.addSectionHeader(item.text);
                break;
            case TrayMenuItem::Kind::Separator:
                menu.addSeparator();
                break;
            case TrayMenuItem::Kind::SubMenu: {
                juce::PopupMenu sub;
                addToPopupMenu(sub, item.children);
                menu.addSubMenu(item.text, sub);
                break;
            }
            case TrayMenuItem::Kind::Action:
                // Every action item is enabled, and its action runs when the item is chosen.
                menu.addItem(item.text, true, item.ticked, item.action);
                break;
        }
    }
}

}  // namespace

// The framework's notification-area icon, for systems without a host in
// the platform layer.
class TrayIcon::FrameworkIcon : public juce::SystemTrayIconComponent {
  public:
    explicit FrameworkIcon(TrayIcon& owner) : owner_(owner) {
        const auto logo = ui::makeLogoImage();
        setIconImage(logo, logo);
        setIconTooltip(vmp::translate(juce::String::fromUTF8(kTooltip)));
    }

    void mouseDown(const juce::MouseEvent& event) override {
        // Only a plain left click opens the window. Any other button, or a left click combined
        // with another button, opens the menu.
        if (event.mods.isLeftButtonDown() && !event.mods.isRightButtonDown() &&
            !event.mods.isMiddleButtonDown()) {
            owner_.showWindow_();
            return;
        }
        juce::PopupMenu menu;
        addToPopupMenu(menu, owner_.buildMenu());
        // Asynchronous: mouseDown returns at once, and the chosen action runs later on the message
        // thread.
        menu.showMenuAsync(juce::PopupMenu::Options());
    }

  private:
    TrayIcon& owner_;
};

TrayIcon::TrayIcon(AppState& state, std::function<void()> showWindow, std::function<void()> quit)
    : state_(state), showWindow_(std::move(showWindow)), quit_(std::move(quit)) {
    // A null result means the platform layer has no host, and the framework icon is used instead.
    host_ = createTrayHost(VelmoraApplication::kName);
    if (host_ == nullptr) {
        frameworkIcon_ = std::make_unique<FrameworkIcon>(*this);
        return;
    }
    host_->onActivate = [this] { showWindow_(); };
    host_->buildMenu = [this] { return buildMenu(); };
    host_->setIcon(toPixels(ui::makeLogoImage()), vmp::translate(juce::String::fromUTF8(kTooltip)));
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable() const {
    // The framework icon is taken as always visible; a platform host is asked.
    return host_ == nullptr || host_->isAvailable();
}

std::vector<TrayMenuItem> TrayIcon::buildMenu() {
    std::vector<TrayMenuItem> menu;
    TrayMenuItem header;
    header.kind = TrayMenuItem::Kind::Header;
    header.text = VelmoraApplication::kName;
    menu.push_back(header);
    // Menu order: header, open window, separator, three switches, preset submenu, separator, quit.
    menu.push_back(actionItem("Fenster öffnen", showWindow_));
    menu.push_back(separator());
    menu.push_back(
        toggleItem("Mikrofon stumm", state_.params().input.mute, [this](bool on) { state_.setMute(on); }));
    // Monitoring is read from the engine. Cable routing is read from settings and defaults to
    // true.
    menu.push_back(toggleItem("Mithören", state_.engine().isMonitoring(),
                              [this](bool on) { state_.setMonitoring(on); }));
    menu.push_back(toggleItem("An virtuelles Mikrofon senden",
                              state_.settings().getBoolValue("cableRouting", true),
                              [this](bool on) { state_.setCableRouting(on); }));

    TrayMenuItem presets;
    presets.kind = TrayMenuItem::Kind::SubMenu;
    presets.text = vmp::translate("Preset");
    for (const auto& preset : state_.presetStore().listPresets()) {
        TrayMenuItem item;
        item.text = translateName(preset.name);
        item.checkable = true;
        // The tick is set by comparing names. The preset is captured by copy, so the action still
        // works if the list changes.
        item.ticked = preset.name == state_.presetName();
        item.action = [this, preset] { state_.applyPreset(preset); };
        presets.children.push_back(std::move(item));
    }
    menu.push_back(std::move(presets));
    menu.push_back(separator());
    menu.push_back(actionItem("Beenden", quit_));
    return menu;
}

}  // namespace vmp
