// Prints every compiled-in history in a plain form, so the generator test can compare
// what a generated source holds with what its data file said.
#include <cstdio>
#include <string_view>

#include "traces/history.h"
#include "traces/history_block.h"

namespace {

void printBytes(std::string_view bytes) {
  for (char c : bytes)
    std::printf(" %02x", static_cast<unsigned char>(c));
}

}  // namespace

int main() {
  for (const ropebench::History* history : ropebench::historyCatalogue()) {
    std::printf("%.*s %zu start", static_cast<int>(history->name.size()), history->name.data(),
                history->size());
    printBytes(history->startContent);
    std::printf(" end %lld %.*s\n", static_cast<long long>(history->endLength),
                static_cast<int>(history->endSha256.size()), history->endSha256.data());
    for (std::size_t i = 0; i < history->size(); ++i) {
      const ropebench::Patch p = history->patch(i);
      std::printf("%d %d", static_cast<int>(p.position), static_cast<int>(p.deleted));
      printBytes(p.text);
      std::printf("\n");
    }
  }
  std::printf("block %zu\n", ropebench::traces::historyBlockSize);
}
