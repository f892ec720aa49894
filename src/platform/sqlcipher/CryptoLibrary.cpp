#include "platform/sqlcipher/CryptoLibrary.h"

#include <openssl/crypto.h>

namespace CryptoLibrary {

bool keepUntilTheProcessEnds()
{
    // Only the first set-up chooses: a later one cannot take the handler back.
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}

} // namespace CryptoLibrary
