#pragma once
// The window's controls as screen readers meet them: the panels as named groupings, the link as a link.

namespace wenlo {

/// Makes Qt's accessibility know the panels (groupings, which the style's frames would leave unnamed
/// "frames") and the link labels (links, named by their text, described by their address, with the one
/// action that opens them). Once per process; each control that needs it calls it.
void InstallAccessibleFactory();

} // namespace wenlo
