// platform::Reset: every part of the layer back to how a fresh process finds it.
#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace platform {

void Reset() {
    detail::ResetFiles();
    detail::ResetSearches();
    detail::ResetMemory();
    detail::ResetDrives();
    detail::ResetEnvironment();
    detail::ResetProcess();
    detail::ResetUserInterface();
    detail::ResetCodePages();
    detail::ResetRegistry();
    detail::ResetClock();
    detail::ResetWindowClasses();
    detail::ResetGdi();
    SetLastError(ERROR_SUCCESS);
}

}  // namespace platform
