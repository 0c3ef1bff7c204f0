#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/crypto/SubjectsList.h"
#include "common/proto/Certificates.h"

// Certificates that already validated, so that a later chain walk stops at the first one it knows.
namespace Vorkel::Common::Crypto::Certificate {

struct CertCacheItem {
  std::string CertificateData;
  Proto::CertifiedPublicKey CertifiedPublicKey;
  // Gathered from the top of the chain down to and including this certificate.
  SubjectsList Subjects;
  std::string KeyRolePath;
  int32_t Key32 = 0;
  // The window in which this certificate and every certificate above it that the walk dated are all valid. A
  // hit outside it is no hit: an entry never outlives the first expiry in its chain.
  Proto::Instant ValidFrom = Proto::Instant::min();
  Proto::Instant ValidUntil = Proto::Instant::max();
  // Carried for the record; the cache neither sets nor reads them.
  bool IsValid = false;
  Proto::Instant LastChecked{};

  bool Validate() const { return true; }
  std::string ToShortStr() const { return {}; }
};

class CertCache {
 public:
  // Bucket key -> the items of that bucket, in the order they were added.
  using ItemMap = std::unordered_map<int32_t, std::list<CertCacheItem>>;

  // Shared by every thread of the process.
  static CertCache& Instance();

  // 23, then h = h * 31 + byte for each byte, wrapping in 32 bits. It only picks the bucket.
  static int32_t BucketKey(std::span<const uint8_t> certificateData);

  // The first item of the bucket whose data equals the given bytes and whose window holds `now`. Items whose
  // window has closed are dropped on the way.
  std::optional<CertCacheItem> GetItemCompareAllBytes(int32_t key32, std::string_view certificateData,
                                                      Proto::Instant now);
  void AddItem(const CertCacheItem& item);

  size_t Count() const;

  // A copy of every bucket as it stands; later changes to the cache do not reach it.
  ItemMap Items() const;
  // Puts the given buckets in place of all that the cache holds, in one step for concurrent readers.
  void SetItems(ItemMap items);

 private:
  struct Bucket {
    std::mutex lock;
    std::list<CertCacheItem> items;
  };
  std::shared_ptr<Bucket> FindBucket(int32_t key32) const;

  mutable std::shared_mutex mapLock_;
  std::unordered_map<int32_t, std::shared_ptr<Bucket>> items_;
};

}  // namespace Vorkel::Common::Crypto::Certificate
