#pragma once

#include <core/Error.h>

namespace pdf {

// An image that cannot be encoded or a file that cannot be written.
class Error : public core::Error
{
public:
    using core::Error::Error;
};

} // namespace pdf
