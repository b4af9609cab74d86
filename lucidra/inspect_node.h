// The log form and the path form of a node, for diagnostic records (computed lazily).
#pragma once

#include <string>

#include "platform/html/dom.h"
#include "platform/log/log.h"

namespace lucidra {

// '<a href="javascript:***" class="page" ...>Read more'
std::string logForm(const platform::html::Node* n);
// 'html[1]/body[1]/div[2]/p[1]/text()[1]'
std::string pathForm(const platform::html::Node* n);

// Attribute values that compute the forms only when a record is formatted.
platform::log::Value lazyNode(const platform::html::Node* n);
platform::log::Value lazyPath(const platform::html::Node* n);

}  // namespace lucidra
