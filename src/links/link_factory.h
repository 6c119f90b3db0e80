#pragma once

#include <functional>
#include <memory>

#include "link.h"

namespace pv {

// The link that opens `target`, made closed.
std::unique_ptr<Link> MakeLink(const LinkTarget& target);

// What makes an engine's links: MakeLink, or a test's own that configures what it makes.
using LinkMaker = std::function<std::unique_ptr<Link>(const LinkTarget&)>;

}  // namespace pv
