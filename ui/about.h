#pragma once

namespace wenlo {

/// The maker's web page, opened by the About panel's link (a build setting, always http or https).
extern const char* const MakerPageAddress;

} // namespace wenlo
