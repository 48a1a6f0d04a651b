#pragma once
// What the module tests share: the built module loaded as the program loads it, and readers of the JSON
// that carries a namespace's answers out of it (and ip's own).

#include "platform/iphlpapi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <cstdint>
#include <string>

#ifndef WENLO_IPHLPAPI_MODULE
#error "WENLO_IPHLPAPI_MODULE must name the built module"
#endif

namespace wenlo::test {

/// A module's entry, loaded as the program loads it; null (with a failure) when it cannot be. By default the
/// shipped module.
inline platform::GetAdaptersInfoFn loadModule(const char* path = WENLO_IPHLPAPI_MODULE) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<platform::GetAdaptersInfoFn>(dlsym(module, "GetAdaptersInfo"));
    EXPECT_TRUE(entry) << "no GetAdaptersInfo in the module";
    return entry;
}

/// A member's value as the tests read it: 0, "", false or {} when it is missing or of another kind. A number
/// stored as floating point is read as its whole part.
inline std::int64_t integer(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return 0;
    return it->is_number_float() ? std::int64_t(it->get<double>()) : it->get<std::int64_t>();
}
inline std::string text(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
inline bool flag(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}
inline nlohmann::json member(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : nlohmann::json::object();
}

/// The object or the array a text holds, or an empty one.
inline nlohmann::json parseObject(const std::string& source) {
    nlohmann::json value = nlohmann::json::parse(source, nullptr, false);
    return value.is_object() ? value : nlohmann::json::object();
}
inline nlohmann::json parseArray(const std::string& source) {
    nlohmann::json value = nlohmann::json::parse(source, nullptr, false);
    return value.is_array() ? value : nlohmann::json::array();
}

} // namespace wenlo::test
