// quillory-article-extractor: one web page in, its main article out.
#include "app/run.h"

int main(int argc, char** argv) { return app::programMain(argc, argv); }
