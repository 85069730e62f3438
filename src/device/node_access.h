#pragma once
// How far this user may open a device node: what the connection check reports for each node,
// and what the hidraw backend asks of the system before it offers a device.
#include <QString>

namespace dravo {

enum class NodeAccess { None, ReadOnly, ReadWrite };

class NodeAccessProbe {
public:
    virtual ~NodeAccessProbe() = default;
    // How far the current user may open the node at `path` (opened and closed at once).
    virtual NodeAccess probeAccess(const QString& path) = 0;
};

}  // namespace dravo
