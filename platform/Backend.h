#pragma once
// One machine behind the platform interfaces. The application installs exactly
// one at start-up (Platform::install); the simulated Mac is in platform/sim/, a
// real backend would be another subclass beside it.
//
// A backend provides the services it has, keyed by interface type; asking for
// one it lacks gives nullptr ("not present"), which callers turn into their
// item's not-available path. A new service is an interface header plus the
// backends that provide it: nothing here changes.
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class Backend {
public:
    virtual ~Backend() = default;

    // The service of interface T, or nullptr when this machine has none.
    template <class T> T *find() const
    {
        const auto it = m_services.find(std::type_index(typeid(T)));
        return it == m_services.end() ? nullptr : static_cast<T *>(it->second);
    }
    template <class T> bool has() const { return find<T>() != nullptr; }

    // Offers service as this machine's T; the backend does not own it.
    template <class T> void provide(T &service)
    {
        m_services[std::type_index(typeid(T))] = static_cast<void *>(&service);
    }
    // Offers service as this machine's T and keeps it for the backend's life.
    template <class T, class Impl> Impl &own(std::unique_ptr<Impl> service)
    {
        Impl &ref = *service;
        provide<T>(ref);
        m_owned.push_back(std::shared_ptr<void>(service.release(), [](void *p) { delete static_cast<Impl *>(p); }));
        return ref;
    }
    // This machine no longer has T.
    template <class T> void withdraw() { m_services.erase(std::type_index(typeid(T))); }
    // Every service other provides, as other's (a test machine built over another).
    void provideAllOf(const Backend &other)
    {
        for (const auto &[type, service] : other.m_services) m_services[type] = service;
    }
    // How many services this machine provides.
    std::size_t serviceCount() const { return m_services.size(); }

private:
    std::unordered_map<std::type_index, void *> m_services;
    std::vector<std::shared_ptr<void>> m_owned;   // destroyed with the backend, after the map
};
