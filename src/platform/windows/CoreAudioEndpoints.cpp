/*
 * Lists and chooses Windows capture endpoints through the Core Audio device enumerator, and checks
 * playback endpoints for the virtual cable. Each public call sets up COM for itself, reads devices
 * through the helpers above it, and returns an empty string on success or a fixed message text on
 * failure. Changing the default microphone goes through the policy-configuration interface, which
 * is declared here by its method order.
 */
#include "CoreAudioEndpoints.h"

#include <mmdeviceapi.h>
#include <propidl.h>
#include <shellapi.h>

#include <algorithm>

#include "ComSupport.h"
#include "platform/DeviceNames.h"

namespace vmp {
namespace {

// PKEY_Device_FriendlyName, spelled out so no GUID library has to define it.
constexpr PROPERTYKEY kFriendlyNameKey = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// The outside driver's playback side; the recording side is what other
// programs pick as their microphone.
// The slice of the policy-configuration interface up to the call that is
// used; the order of its methods is fixed by the system.
struct IPolicyConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetMixFormat(PCWSTR, WAVEFORMATEX**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceFormat(PCWSTR, INT, WAVEFORMATEX**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetDeviceFormat(PCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDeviceFormat(PCWSTR, WAVEFORMATEX*, WAVEFORMATEX*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProcessingPeriod(PCWSTR, INT, PINT64, PINT64) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProcessingPeriod(PCWSTR, PINT64) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShareMode(PCWSTR, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShareMode(PCWSTR, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR, const PROPERTYKEY&, PROPVARIANT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR, const PROPERTYKEY&, PROPVARIANT*) = 0;
    // The slots above only keep this one at its place in the table; it is the only method called.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(PCWSTR, ERole) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR, INT) = 0;
};

ComPtr<IMMDeviceEnumerator> createEnumerator() {
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                enumerator.putVoid())))
        enumerator.reset();
    return enumerator;
}

ComPtr<IMMDevice> defaultMicrophone() {
    ComPtr<IMMDevice> device;
    // This is the console-role default capture device; it is empty when there is none or the
    // enumerator is unavailable.
    if (auto enumerator = createEnumerator();
        !enumerator || FAILED(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.put())))
        device.reset();
    return device;
}

juce::String idOf(IMMDevice* device) {
    CoTaskText id;
    return SUCCEEDED(device->GetId(id.put())) ? id.toString() : juce::String();
}

juce::String friendlyNameOf(IMMDevice* device) {
    ComPtr<IPropertyStore> properties;
    if (FAILED(device->OpenPropertyStore(STGM_READ, properties.put()))) return {};
    PROPVARIANT value;
    PropVariantInit(&value);
    juce::String name;
    // Only a wide-string value counts; any other type gives an empty name. The property is cleared
    // either way.
    if (SUCCEEDED(properties->GetValue(kFriendlyNameKey, &value)) && value.vt == VT_LPWSTR &&
        value.pwszVal != nullptr)
        name = juce::String(value.pwszVal);
    PropVariantClear(&value);
    return name;
}

// False when the endpoints cannot be enumerated.
bool listEndpoints(EDataFlow flow, juce::StringArray& ids, juce::StringArray& names) {
    // Both lists are cleared first, so a failed enumeration leaves them empty.
    ids.clear();
    names.clear();
    auto enumerator = createEnumerator();
    ComPtr<IMMDeviceCollection> endpoints;
    UINT count = 0;
    if (!enumerator || FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, endpoints.put())) ||
        FAILED(endpoints->GetCount(&count)))
        return false;
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> device;
        if (FAILED(endpoints->Item(i, device.put()))) continue;
        // A device whose id or name cannot be read still adds an empty entry to both lists, so
        // index i names the same device in ids and names. Only an item that cannot be fetched is
        // skipped, in both.
        ids.add(idOf(device.get()));
        names.add(friendlyNameOf(device.get()));
    }
    return true;
}

juce::String launch(const wchar_t* file, const wchar_t* parameters) {
    // Some shell handlers need COM; success is a value above 32.
    const ScopedComApartment com;
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file, parameters, nullptr, SW_SHOWNORMAL));
    return result > 32 ? juce::String() : AudioEndpoints::kNotAvailableText;
}

}  // namespace

int CoreAudioEndpoints::firstMatchingName(const juce::StringArray& names, const juce::StringArray& candidates) {
    for (int i = 0; i < names.size(); ++i) {
        // Matching is case-insensitive and by substring, and the earliest name wins over candidate
        // order. With names Headset and USB Mic and candidates mic then headset, index 0 is
        // returned.
        const auto name = names[i].toLowerCase();
        for (const auto& candidate : candidates)
            if (name.contains(candidate.toLowerCase())) return i;
    }
    return -1;
}

bool CoreAudioEndpoints::listMicrophones(juce::StringArray& ids, juce::StringArray& names) {
    const ScopedComApartment com;
    // Only active capture endpoints are listed.
    return listEndpoints(eCapture, ids, names);
}

juce::String CoreAudioEndpoints::getDefaultMicId() {
    const ScopedComApartment com;
    const auto device = defaultMicrophone();
    return device ? idOf(device.get()) : juce::String();
}

juce::String CoreAudioEndpoints::getDefaultMicName() {
    const ScopedComApartment com;
    const auto device = defaultMicrophone();
    return device ? friendlyNameOf(device.get()) : juce::String();
}

juce::String CoreAudioEndpoints::setDefaultMicById(const juce::String& id) {
    const ScopedComApartment com;
    ComPtr<IPolicyConfig> policy;
    if (FAILED(CoCreateInstance(kPolicyConfigClass, nullptr, CLSCTX_ALL, kPolicyConfigInterface, policy.putVoid())) ||
        !policy)
        return kPolicyUnavailableText;
    bool allSet = true;
    for (const ERole role : {eConsole, eMultimedia, eCommunications})
        allSet = SUCCEEDED(policy->SetDefaultEndpoint(id.toWideCharPointer(), role)) && allSet;
    return allSet ? juce::String() : kSetFailedText;
}

juce::String CoreAudioEndpoints::setDefaultMicByName(const juce::StringArray& candidates) {
    juce::StringArray ids, names;
    if (!listMicrophones(ids, names)) return kCannotReadText;
    const int match = firstMatchingName(names, candidates);
    // The id is taken from the same index as the matched name.
    return match < 0 ? kMicNotFoundText : setDefaultMicById(ids[match]);
}

juce::String CoreAudioEndpoints::openMicrophonePrivacySettings() {
    return launch(L"ms-settings:privacy-microphone", nullptr);
}

juce::String CoreAudioEndpoints::findOrCreateVirtualCable() {
    // Returns success when a cable endpoint is among the active playback devices, otherwise the
    // cable-missing text.
    return virtualCableExists() ? juce::String() : kCableMissingText;
}

bool CoreAudioEndpoints::virtualCableExists() {
    const ScopedComApartment com;
    juce::StringArray ids, names;
    // Playback endpoints are searched; an enumeration failure reads as no cable.
    if (!listEndpoints(eRender, ids, names)) return false;
    return std::any_of(names.begin(), names.end(), [](const juce::String& name) { return isCableName(name); });
}

}  // namespace vmp
