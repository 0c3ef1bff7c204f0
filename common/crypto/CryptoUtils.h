#pragma once

// Every operation of CryptoUtils in one include.
#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/AsymmetricPrimitives.h"
#include "common/crypto/EccCurves.h"
#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/PasswordEncryption.h"
#include "common/crypto/PubKeyHashIdSelfTest.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/SymmetricEncryption.h"
