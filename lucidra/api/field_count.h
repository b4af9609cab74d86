// The number of fields of an aggregate, at compile time: the public types restate the
// engine's field by field, and a field added on one side only must fail the build.
#pragma once

#include <cstddef>

namespace lucidra::api {

// Stands in for a field of any type in a brace initialiser.
struct AnyField {
  template <class T>
  operator T() const;  // declared only: used in unevaluated requirements
};

// An aggregate takes as many initialisers as it has fields, and no more. (Right for
// aggregates whose fields are not themselves aggregates, which brace elision would open.)
template <class T, class... Fields>
constexpr size_t fieldCount() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; })
    return fieldCount<T, Fields..., AnyField>();
  else
    return sizeof...(Fields);
}

}  // namespace lucidra::api
