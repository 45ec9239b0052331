#pragma once
// The group layer: the curve context, points and scalars, their text forms and the reading
// rules of token streams. The election operations use nothing else of the arithmetic.

#include "base/library_error.h"
#include "base/memory.h"
#include "base/openssl_ptr.h"
#include "base/text.h"
#include "group/byte_source.h"
#include "group/curve.h"
#include "group/point_codec.h"
#include "group/radix64.h"
#include "group/secret_scalar.h"
#include "group/token_reader.h"
#include "group/token_stream.h"
