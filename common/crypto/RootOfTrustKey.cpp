#include "common/crypto/RootOfTrust.h"

// Alone in its file so that a test program can link its own root of trust in place of this one.
const char* Vorkel::Common::Crypto::CryptoUtils::RootOfTrustKeyText() { return TAVRI_ROOT_OF_TRUST_KEY; }
