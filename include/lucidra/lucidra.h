// lucidra: the main article of a web page, as HTML and plain text, with its metadata.
//
//   #include <lucidra/lucidra.h>
//   lucidra::Extracted a = lucidra::extract(std::move(page), "https://example.org/news/1");
//   if (a.error.kind == lucidra::ErrorKind::NoArticle) ...   // a.metadata is still there
//   else if (!a.ok()) std::cerr << a.error.message << "\n";
//   else std::cout << a.metadata.Title << "\n" << a.text;
//
// Thread safety: extractions share nothing that changes. Any number of threads may call
// lucidra::extract and lucidra::Extraction::run at once, each on its own page. One
// Extraction is used by one thread at a time (hand it over, don't share it).
#pragma once

#include "lucidra/error.h"
#include "lucidra/extract.h"
#include "lucidra/extraction.h"
#include "lucidra/metadata.h"
#include "lucidra/options.h"
#include "lucidra/version.h"
