/*
 * Stores validated certificates in buckets chosen by a 32-bit hash and finds them again by their
 * full bytes. The map lock guards which buckets exist, and each bucket's own mutex guards its
 * list, so lookups in different buckets do not wait for each other. Where both locks are held, the
 * map lock is taken first; keep that order to avoid deadlock.
 */
#include "common/crypto/CertCache.h"

namespace Vorkel::Common::Crypto::Certificate {

CertCache& CertCache::Instance() {
  static CertCache instance;
  return instance;
}

int32_t CertCache::BucketKey(std::span<const uint8_t> certificateData) {
  // Unsigned arithmetic makes the wrapping well defined. The bytes 1, 2 give 23 * 31 + 1 = 714,
  // then 714 * 31 + 2 = 22136.
  uint32_t hash = 23;
  for (uint8_t byte : certificateData) hash = hash * 31 + byte;
  return static_cast<int32_t>(hash);
}

// The shared pointer keeps the bucket alive after the map lock is released, even if SetItems
// replaces the map meanwhile.
std::shared_ptr<CertCache::Bucket> CertCache::FindBucket(int32_t key32) const {
  std::shared_lock lock(mapLock_);
  const auto bucket = items_.find(key32);
  return bucket == items_.end() ? nullptr : bucket->second;
}

std::optional<CertCacheItem> CertCache::GetItemCompareAllBytes(int32_t key32,
                                                               std::string_view certificateData,
                                                               Proto::Instant now) {
  const auto bucket = FindBucket(key32);
  if (!bucket) return std::nullopt;
  std::lock_guard lock(bucket->lock);
  for (auto item = bucket->items.begin(); item != bucket->items.end();) {
    // An item is still good at the exact instant its window ends. erase returns the next item, so
    // the iterator must not be advanced again.
    if (now > item->ValidUntil) {
      item = bucket->items.erase(item);
      continue;
    }
    // Different certificates can share a hash, so the bytes decide. An item whose window has not
    // opened yet is passed over but kept.
    if (item->CertificateData == certificateData && now >= item->ValidFrom) return *item;
    ++item;
  }
  return std::nullopt;
}

void CertCache::AddItem(const CertCacheItem& item) {
  std::shared_ptr<Bucket> bucket;
  {
    // The lock is exclusive because a new key inserts a bucket.
    std::unique_lock lock(mapLock_);
    auto& slot = items_[item.Key32];
    if (!slot) slot = std::make_shared<Bucket>();
    bucket = slot;
  }
  std::lock_guard lock(bucket->lock);
  bucket->items.push_back(item);
}

size_t CertCache::Count() const {
  std::shared_lock lock(mapLock_);
  size_t count = 0;
  for (const auto& [key, bucket] : items_) {
    std::lock_guard bucketLock(bucket->lock);
    count += bucket->items.size();
  }
  return count;
}

CertCache::ItemMap CertCache::Items() const {
  std::shared_lock lock(mapLock_);
  ItemMap copy;
  for (const auto& [key, bucket] : items_) {
    std::lock_guard bucketLock(bucket->lock);
    copy.emplace(key, bucket->items);
  }
  return copy;
}

void CertCache::SetItems(ItemMap items) {
  std::unordered_map<int32_t, std::shared_ptr<Bucket>> buckets;
  for (auto& [key, list] : items) {
    auto bucket = std::make_shared<Bucket>();
    bucket->items = std::move(list);
    buckets.emplace(key, std::move(bucket));
  }
  // The new buckets are built before locking, so readers wait only for the swap. The old ones are
  // freed after the lock is released, since it is destroyed before the local map.
  std::unique_lock lock(mapLock_);
  items_.swap(buckets);
}

}  // namespace Vorkel::Common::Crypto::Certificate
