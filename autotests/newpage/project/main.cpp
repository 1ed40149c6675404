// Prints the class name of every registered page.
#include "tests/Pages.h"
#include <cstdio>
#include <memory>

int main()
{
    for (const auto &make : pageMakers()) {
        const std::unique_ptr<QObject> page(make());
        std::printf("%s\n", page->metaObject()->className());
    }
    return 0;
}
