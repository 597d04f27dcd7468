#pragma once

#include "model/Error.h"

namespace plim {

// Text recognition could not read a picture: the file is missing or not a picture, it is too
// large to decode, the recognition data is not installed, or the work was cancelled.
class TextRecognitionError : public Error {
public:
    using Error::Error;
};

} // namespace plim
