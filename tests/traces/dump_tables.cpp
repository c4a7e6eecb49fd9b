// Prints every compiled-in table in a plain form, so the generator test can
// compare what a generated source holds with what its data file said.
#include <cstdio>

#include "traces/reference_data.h"
#include "traces/text_block.h"
#include "traces/trace.h"

int main() {
  for (const ropebench::Trace* trace : ropebench::catalogue()) {
    std::printf("%.*s %zu\n", static_cast<int>(trace->name.size()), trace->name.data(),
                trace->size());
    for (std::size_t i = 0; i < trace->size(); ++i) {
      const ropebench::EditRecord r = trace->record(i);
      std::printf("%d", static_cast<int>(r.position));
      for (char c : r.text)
        std::printf(" %02x", static_cast<unsigned char>(c));
      std::printf("\n");
    }
  }
  std::printf("block %zu reference %d\n", ropebench::traces::textBlockSize,
              ropebench::traces::isReferenceData() ? 1 : 0);
}
