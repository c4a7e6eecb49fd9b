// One registration function per structure; main calls them in the order the results
// are listed.
#pragma once

namespace ropebench::bench {

void registerGapBufferBenchmarks();
void registerProjectRopeBenchmarks();
void registerGnuRopeBenchmarks();
void registerCordBenchmarks();  // only in builds that found absl
void registerStdStringBenchmarks();

}  // namespace ropebench::bench
