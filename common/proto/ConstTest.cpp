/*
 * Checks the constant texts as sets: the current roles must be distinct, the older role texts must
 * not overlap them, and the service names must differ from one another. The role tests share
 * kAllRoles, a list kept by hand, so a new role is covered once it is added there and the expected
 * count is raised with it. The last test stands apart and checks two type traits of BaseData.
 */
#include "common/proto/Const.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/proto/BaseData.h"

namespace Vorkel::Common::Proto {
namespace {

namespace Role = Const::KeyRole;

// Every role of the hierarchy, holder by holder; a role missing here or a holder that repeats a text of
// another would let two roles of a chain compare equal.
const std::vector<std::string_view> kAllRoles = {
    Role::Server2Server::EnclaveRead,
    Role::Server2Server::EmailerRead,
    Role::Server::Tunnel,
    Role::Server::Key,
    Role::Server::Dir,
    Role::Server::Messaging,
    Role::Server::Storage,
    Role::Server::Admin,
    Role::SharedKeyName::DomainServices,
    Role::SharedKeyName::DomainAccounts,
    Role::SharedKeyName::Account,
    Role::MobileApp::AsymKeyWrap,
    Role::MobileApp::TunnelReceiver,
    Role::MobileApp::ApiAccess,
    Role::MobileApp::App,
    Role::ClientApp::ApiAccess,
    Role::ClientApp::DataSign,
    Role::ClientApp::MessageRead,
    Role::ClientApp::MessageSign,
    Role::ClientApp::App,
    Role::CA::Root,
    Role::CA::PlatformCa,
    Role::CA::DomainCa,
    Role::CA::Domain,
    Role::CA::PlatformReserved,
    Role::ReputationToken::Signer,
};

TEST(ConstTest, TheHoldersNameTwentySixDistinctRoles) {
  const std::set<std::string_view> distinct(kAllRoles.begin(), kAllRoles.end());
  EXPECT_EQ(kAllRoles.size(), 26u);
  // A set drops repeated texts, so equal sizes prove that no two roles match; with one text used
  // twice the set would hold 25 against 26.
  EXPECT_EQ(distinct.size(), kAllRoles.size());
  for (const auto role : kAllRoles) {
    EXPECT_FALSE(role.empty());
    // A role with the separator inside would make paths ambiguous: "a/b" as one role reads the
    // same as "a" followed by "b".
    EXPECT_EQ(role.find(Const::KeyRolePath::Separator), std::string_view::npos) << role;
  }
}

TEST(ConstTest, ObsoleteRolesAreNoneOfTheCurrentOnes) {
  const std::set<std::string_view> current(kAllRoles.begin(), kAllRoles.end());
  const std::set<std::string_view> obsolete = {KeyRole_Obsolete::MobileApp::App,
                                               KeyRole_Obsolete::ClientApp::App,
                                               KeyRole_Obsolete::CertificateAuthority::Ca};
  // Three entries must survive in the set, or two of the older texts would be equal.
  EXPECT_EQ(obsolete.size(), 3u);
  for (const auto role : obsolete) EXPECT_FALSE(current.contains(role)) << role;
}

TEST(ConstTest, ServiceTypesAreSevenDistinctNames) {
  namespace Service = Const::ServiceType;
  const std::set<std::string_view> names = {
      Service::TunnelService, Service::KeyService,     Service::DirService,  Service::MessagingService,
      Service::MobileService, Service::StorageService, Service::AdminService};
  EXPECT_EQ(names.size(), 7u);
}

TEST(ConstTest, BaseDataIsAnEmptyClass) {
  // Empty here means no non-static data members and no virtual functions.
  EXPECT_TRUE(std::is_empty_v<BaseData>);
  EXPECT_TRUE(std::is_nothrow_default_constructible_v<BaseData>);
}

}  // namespace
}  // namespace Vorkel::Common::Proto
