#pragma once
// The service registry handed to IModule::init: a map from a fixed key text
// ("class " followed by the service's class name) to an object of exactly that
// class. Keys are spelled out per class so they never depend on the
// compiler's type names.

#include <map>
#include <string>

using ServiceRegistry = std::map<std::string, void*>;

// Every service class names its key by specialising ServiceKey, usually through
// SORVAN_SERVICE_KEY(ClassName) at namespace scope after the class.
template <class T> struct ServiceKey;

#define SORVAN_SERVICE_KEY(Type)                                                                             \
    template <> struct ServiceKey<Type>                                                                      \
    {                                                                                                        \
        static constexpr const char* value = "class " #Type;                                                 \
    };

template <class T> const char* serviceKey()
{
    return ServiceKey<T>::value;
}

// The stored pointer, or null when the key is absent. Never inserts.
template <class T> T* getService(const ServiceRegistry& registry)
{
    const auto it = registry.find(ServiceKey<T>::value);
    return it == registry.end() ? nullptr : static_cast<T*>(it->second);
}

// Inserts or overwrites the entry of T.
template <class T> void setService(ServiceRegistry& registry, T* service)
{
    registry[ServiceKey<T>::value] = static_cast<void*>(service);
}
