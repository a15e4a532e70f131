// clang-format off
#include <windows.h>
#include <mmdeviceapi.h>
// The property keys are defined here rather than linked from a library.
#include <initguid.h>
#include <functiondiscoverykeys_devpkey.h>
// clang-format on

#include "audio/endpoint_watch_win32.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/utf8_path.h"
#include "platform/win32/com.h"

namespace bonko {

struct EndpointWatch::State {
  Changed changed;
  Log log;
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stale = false;
  bool stopping = false;
  bool following = false;
  std::vector<OutputDevice> endpoints;
  std::uint64_t changes = 0;

  void say(const std::string& line) const {
    if (log) log(line);
  }
};

namespace {

// Frees what a COM call allocated for its caller.
struct CoTaskText {
  wchar_t* text = nullptr;
  ~CoTaskText() { CoTaskMemFree(text); }
};

struct PropertyValue {
  PROPVARIANT value;
  PropertyValue() { PropVariantInit(&value); }
  ~PropertyValue() { PropVariantClear(&value); }
  PropertyValue(const PropertyValue&) = delete;
  PropertyValue& operator=(const PropertyValue&) = delete;
};

HRESULT makeEnumerator(ComPtr<IMMDeviceEnumerator>& enumerator) {
  return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                          __uuidof(IMMDeviceEnumerator),
                          reinterpret_cast<void**>(enumerator.put()));
}

// One endpoint's id and name; an endpoint that went while it was read is left out.
bool readEndpoint(IMMDevice& device, OutputDevice& read) {
  CoTaskText id;
  if (FAILED(device.GetId(&id.text)) || !id.text) return false;
  ComPtr<IPropertyStore> properties;
  if (FAILED(device.OpenPropertyStore(STGM_READ, properties.put()))) return false;
  PropertyValue name;
  if (FAILED(properties->GetValue(PKEY_Device_FriendlyName, &name.value))) return false;
  read.id = utf8FromWide(id.text);
  // An endpoint without a name is still offered, under its id.
  read.name = name.value.vt == VT_LPWSTR && name.value.pwszVal && *name.value.pwszVal
                  ? utf8FromWide(name.value.pwszVal)
                  : read.id;
  return true;
}

EndpointList listWith(IMMDeviceEnumerator& enumerator) {
  EndpointList list;
  ComPtr<IMMDeviceCollection> collection;
  HRESULT result = enumerator.EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.put());
  if (FAILED(result)) return {{}, comFailure("Listing the audio outputs", result)};
  UINT count = 0;
  result = collection->GetCount(&count);
  if (FAILED(result)) return {{}, comFailure("Counting the audio outputs", result)};
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IMMDevice> device;
    OutputDevice endpoint;
    if (SUCCEEDED(collection->Item(i, device.put())) && readEndpoint(*device.get(), endpoint)) {
      list.endpoints.push_back(std::move(endpoint));
    }
  }
  return list;
}

// Called by the system on its own threads, also while the watch's thread is
// busy: it only marks the list stale. It holds the state, not the watch, so a
// call that comes late finds it still there.
class NotificationClient final : public IMMNotificationClient {
 public:
  explicit NotificationClient(std::shared_ptr<EndpointWatch::State> state)
      : state_(std::move(state)) {}

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
      AddRef();
      *object = static_cast<IMMNotificationClient*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return changed(); }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
    // The console role is the default that the old sound API follows.
    return flow == eRender && role == eConsole ? changed() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) override {
    const bool renamed =
        key.fmtid == PKEY_Device_FriendlyName.fmtid && key.pid == PKEY_Device_FriendlyName.pid;
    return renamed ? changed() : S_OK;
  }

 private:
  ~NotificationClient() = default;

  HRESULT changed() {
    {
      const std::lock_guard lock(state_->mutex);
      state_->stale = true;
    }
    state_->wake.notify_one();
    return S_OK;
  }

  std::atomic<ULONG> references_{1};
  std::shared_ptr<EndpointWatch::State> state_;
};

// The watch's thread: COM of its own, the notifications registered and
// unregistered here, never from within one of them.
void follow(const std::shared_ptr<EndpointWatch::State>& state, std::promise<void>& listed) {
  const ComApartment apartment;
  ComPtr<IMMDeviceEnumerator> enumerator;
  ComPtr<NotificationClient> client;
  HRESULT result = apartment.usable() ? makeEnumerator(enumerator) : apartment.result();
  if (FAILED(result)) {
    state->say(comFailure("Reaching the system's audio devices", result));
    listed.set_value();
    return;
  }
  client = ComPtr<NotificationClient>(new NotificationClient(state));
  result = enumerator->RegisterEndpointNotificationCallback(client.get());
  if (FAILED(result)) {
    state->say(comFailure("Following the audio outputs", result) +
               "; the list is the one at the start");
  }
  const bool registered = SUCCEEDED(result);

  std::unique_lock lock(state->mutex);
  state->following = registered;
  for (bool first = true; !state->stopping; first = false) {
    state->stale = false;
    lock.unlock();
    EndpointList list = listWith(*enumerator.get());
    if (!list.error.empty()) state->say(list.error);
    lock.lock();
    if (!first) ++state->changes;
    const bool differs = list.endpoints != state->endpoints;
    if (differs) state->endpoints = list.endpoints;
    lock.unlock();
    if (differs && state->changed) state->changed(list.endpoints);
    if (first) listed.set_value();
    lock.lock();
    state->wake.wait(lock, [&] { return state->stale || state->stopping; });
  }
  lock.unlock();
  if (registered) {
    result = enumerator->UnregisterEndpointNotificationCallback(client.get());
    if (FAILED(result)) state->say(comFailure("Leaving the audio outputs' notifications", result));
  }
}

}  // namespace

EndpointList listOutputEndpoints() {
  const ComApartment apartment;
  if (!apartment.usable()) return {{}, comFailure("Setting up COM", apartment.result())};
  ComPtr<IMMDeviceEnumerator> enumerator;
  const HRESULT result = makeEnumerator(enumerator);
  if (FAILED(result)) return {{}, comFailure("Reaching the system's audio devices", result)};
  return listWith(*enumerator.get());
}

EndpointWatch::EndpointWatch(Changed changed, Log log) : state_(std::make_shared<State>()) {
  state_->changed = std::move(changed);
  state_->log = std::move(log);
  std::promise<void> listed;
  std::future<void> ready = listed.get_future();
  thread_ = std::thread([state = state_, listed = std::move(listed)]() mutable {
    try {
      follow(state, listed);
    } catch (const std::exception& e) {
      // Out of memory, at worst: the list stays as it was; the promise, if it was
      // not kept, wakes the constructor as broken.
      state->say(std::string("The audio outputs are no longer followed: ") + e.what());
    }
  });
  ready.wait();
}

EndpointWatch::~EndpointWatch() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  thread_.join();
}

EndpointWatch::Snapshot EndpointWatch::snapshot() const {
  const std::lock_guard lock(state_->mutex);
  return {state_->endpoints, state_->changes};
}

bool EndpointWatch::following() const {
  const std::lock_guard lock(state_->mutex);
  return state_->following;
}

}  // namespace bonko
