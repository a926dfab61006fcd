#pragma once
// Result records of the SDK facade.
//
// An error text is null on success; otherwise it is the SDK's own text, to
// be logged or shown unchanged. A numeric code is 0 on success; Qdx::errorText
// turns it into its text.

#include <cstdint>

using QdxError = const char*;

template <typename T> struct QdxResult
{
    QdxError error = nullptr;
    T value{};
    bool ok() const { return error == nullptr; }
};

template <typename T> struct QdxCoded
{
    uint32_t code = 0;
    T value{};
    bool ok() const { return code == 0; }
};
