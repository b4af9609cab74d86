// Prints the main article of a saved web page, as HTML or (with -t) as plain text.
//
//   extract_file [-t] <file> <url>
//
// Build: g++ -std=c++20 extract_file.cpp $(pkg-config --cflags --libs lucidra)
// Exit status: 0 with the article, 2 when the page holds no article, 1 on any other error.
#include <lucidra/lucidra.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  bool text = argc == 4 && std::string(argv[1]) == "-t";
  if (argc != 3 + (text ? 1 : 0)) {
    std::cerr << "usage: extract_file [-t] <file> <url>   (lucidra " << lucidra::version() << ")\n";
    return 1;
  }
  std::ifstream in(argv[argc - 2], std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "cannot read " << argv[argc - 2] << "\n";
    return 1;
  }

  lucidra::Options options;
  options.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  lucidra::Extracted article = lucidra::extract(std::move(page), argv[argc - 1], options);
  if (article.error.kind == lucidra::ErrorKind::NoArticle) {
    std::cerr << "no article in \"" << article.metadata.Title << "\": " << article.error.message << "\n";
    return 2;
  }
  if (!article.ok()) {
    std::cerr << article.error.message << "\n";
    return 1;
  }
  std::cout << (text ? article.text : article.html);
  return 0;
}
