// The processor time the calling thread has used: what bounds a piece of work that must not
// take more than its share, however loaded the machine is.
#pragma once

namespace platform {

// Seconds of processor time used by the calling thread since it started.
double ThreadCpuSeconds();

}  // namespace platform
