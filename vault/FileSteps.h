#pragma once

#include "common/crypto/FileSteps.h"

namespace Tavri::App::PasswordManager::Client {

using FileSteps = Vorkel::Common::Utils::FileSteps;

}  // namespace Tavri::App::PasswordManager::Client
