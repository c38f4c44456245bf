#pragma once

// What each phase of a run costs, for the benchmarks: when the environment
// variable LEGAJARIO_FASES names a file, every mark appends a line
// "phase<TAB>monotonic clock ns<TAB>process CPU ns" to it; otherwise a mark
// costs one test of a flag. The reader takes the differences between marks.
void MarcarFase(const char* fase) noexcept;
