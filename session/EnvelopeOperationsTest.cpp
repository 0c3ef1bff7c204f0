/*
 * Runs EnvelopeOperations against a fake phone and checks what it leaves in the notes and what it
 * sends. The fixture waits for each task to end, so a test is a plain sequence of calls in which
 * the envelope, data key, payload and result that one call leaves in a note are the input of the
 * next. The fake keeps the requests it gets, and a test can make it fail the command, refuse
 * single items or alter a reply. Request counts matter as much as results, because each request
 * costs the user one approval on the phone.
 */
#include "session/EnvelopeOperations.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/client/WaitForTask.h"
#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/TypedContainers.h"
#include "proto/Decoders.h"
#include "proto/TavriEnvelope.h"
#include "session/Wrapper.h"
#include "session/testdoubles/KeyOperationFake.h"

namespace Tavri::Client::Context {
namespace {

using Tavri::Proto::KeyOpResponse;
using Vorkel::Common::Client::Api::WaitForTask;
using Vorkel::Common::Proto::ProtoBase;
using Vorkel::Common::Proto::StringObject;
namespace Records = Vorkel::Common::Proto::Records;

constexpr const char* kApp = "Notes";

using Items = std::vector<std::pair<std::string, std::string>>;

// A protected note whose associated data are a list of key/value items and a key-encryption key name.
class NoteWrapper : public Wrapper<StringObject> {
 public:
  // The defaults give a note with one item, a data key that is kept when the payload changes, and
  // a top-level flag of 0 in its identity data.
  explicit NoteWrapper(Items items = {{"title", "t"}}, bool newKeyOnChange = false, bool topLevelKey = false)
      : Wrapper(kApp), items_(std::move(items)), newKeyOnChange_(newKeyOnChange), topLevelKey_(topLevelKey) {}

  // Built afresh from items_ and kekName on each call, while the envelope keeps the bytes it was
  // wrapped with. Calling SetItems after wrapping is therefore enough to make the two differ,
  // which is how the tests rename a note.
  Proto::AssociatedData2 GetAssociatedData2() const override {
    Proto::AssociatedData2 associatedData;
    associatedData.set_kek_name(kekName);
    for (const auto& [key, value] : items_) {
      auto* item = associatedData.add_associated_data_items();
      item->set_key(key);
      item->set_value(value);
    }
    return associatedData;
  }
  bool GetImmutableTopLevelKey() const override { return topLevelKey_; }
  bool GenerateNewDekOnModifiedPayload() const override { return newKeyOnChange_; }
  std::string GetPayloadType() const override { return "note"; }

  void SetItems(std::vector<std::pair<std::string, std::string>> items) { items_ = std::move(items); }
  // Tests that want an update to encrypt the new text also call SetIsPayloadModified(true).
  void SetText(const std::string& text) { SetPayloadRecord(Records::StringObject::CreateWithString(text)); }
  // The placeholder keeps a note without a payload apart from one whose text is empty.
  std::string Text() const { return Payload() ? Payload()->value() : "(none)"; }

  std::string kekName;

 private:
  std::vector<std::pair<std::string, std::string>> items_;
  bool newKeyOnChange_;
  bool topLevelKey_;
};

class EnvelopeOperationsTest : public ::testing::Test {
 protected:
  using Result = EnvelopeOperations::Result;

  // The wrappers are borrowed. The call returns only when the task is done, so notes on a test's
  // stack live long enough.
  Result Unwrap(std::vector<WrapperBase*> wrappers) {
    return WaitForTask(operations_.UnwrapPayload(wrappers));
  }
  Result WrapNew(std::vector<WrapperBase*> wrappers) {
    return WaitForTask(operations_.WrapNewPayload(wrappers));
  }
  Result Update(std::vector<WrapperBase*> wrappers) {
    return WaitForTask(operations_.WrapUpdatedPayload(wrappers));
  }

  // A stored, closed note, as an owner holds it after loading.
  void Store(NoteWrapper& note, const std::string& text) {
    note.SetText(text);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(WaitForTask(operations_.WrapNewPayload(note)).IsSuccess());
    // Clearing the payload leaves the note without its data key too, so a later change to the
    // payload has to ask the phone for that key.
    note.ClearPayload();
  }

  // Declared before operations_, which is constructed with it: members are initialized in this
  // order and destroyed in reverse.
  TestDoubles::KeyOperationFake phone_;
  EnvelopeOperations operations_{phone_, kApp};
};

// Takes one note through its whole life and counts requests on the way: wrapping makes 1,
// unwrapping 2, a changed text still 2, a rename 3.
TEST_F(EnvelopeOperationsTest, WrapNewUnwrapAndUpdateRoundTrip) {
  NoteWrapper note;
  note.SetText("first");
  ASSERT_TRUE(WrapNew({&note}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), 1);
  EXPECT_TRUE(note.Result().IsSuccess());
  ASSERT_TRUE(note.Dek().has_value());
  const auto identity = Tavri::Proto::Records::TavriEnvelope::GetIdentityData(*note.GetTavriEnvelope());
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->app_name(), kApp);
  EXPECT_EQ(identity->top_level_key(), 0);

  // Without this, the text read after unwrapping could be the one set above rather than the
  // decrypted one.
  note.ClearPayload();
  ASSERT_TRUE(Unwrap({&note}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), 2);
  EXPECT_EQ(note.Text(), "first");

  // Held key, kept key, same associated data: saved without the phone.
  const auto wrappedBefore = note.GetTavriEnvelope()->encrypted_dek();
  const auto payloadBefore = note.GetTavriEnvelope()->encrypted_payload();
  note.SetText("second");
  note.SetIsPayloadModified(true);
  ASSERT_TRUE(Update({&note}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), 2);
  EXPECT_TRUE(ProtoBase::Equals(note.GetTavriEnvelope()->encrypted_dek(), wrappedBefore));
  // The wrapped key is the same but the ciphertext is not, so the new text was encrypted with the
  // key already held.
  EXPECT_FALSE(ProtoBase::Equals(note.GetTavriEnvelope()->encrypted_payload(), payloadBefore));

  // A renamed note needs the phone once, to bind its key to the new associated data.
  note.SetItems({{"title", "renamed"}});
  // With the flag off, the rename alone accounts for the third request.
  note.SetIsPayloadModified(false);
  ASSERT_TRUE(Update({&note}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), 3);
  EXPECT_TRUE(note.IsAssociatedDataChanged());
  EXPECT_EQ(phone_.Requests().back().items(0).key_op(), Proto::KEY_OP_UPDATE_ASSOCIATED_DATA);

  note.ClearPayload();
  ASSERT_TRUE(Unwrap({&note}).IsSuccess());
  // Opening the note under its new title shows that the rebound key still decrypts the text saved
  // before the rename.
  EXPECT_EQ(note.Text(), "second");
}

// Three notes take two requests in all, one to wrap and one to unwrap, so the number of approvals
// does not grow with the number of notes.
TEST_F(EnvelopeOperationsTest, OneRequestForAnyNumberOfItems) {
  NoteWrapper a(Items{{"title", "a"}}), b(Items{{"title", "b"}}), c(Items{{"title", "c"}});
  a.SetText("A");
  b.SetText("B");
  c.SetText("C");
  ASSERT_TRUE(WrapNew({&a, &b, &c}).IsSuccess());
  a.ClearPayload();
  b.ClearPayload();
  c.ClearPayload();
  ASSERT_TRUE(Unwrap({&a, &b, &c}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), 2);
  EXPECT_EQ(phone_.Requests().back().items_size(), 3);
  EXPECT_EQ(a.Text() + b.Text() + c.Text(), "ABC");
}

// Pins down the request item field by field, first for a new key and then for an unwrap. A new key
// sends the wrapper's own associated data and no old key; an unwrap sends back what the envelope
// stores.
TEST_F(EnvelopeOperationsTest, RequestItems) {
  NoteWrapper folderKey(Items{{"path", "/v"}}, true, true);
  folderKey.SetText("k");
  ASSERT_TRUE(WrapNew({&folderKey}).IsSuccess());
  // The checks on newItem all come before the Unwrap below, which adds another request to the
  // fake's list.
  const auto& newItem = phone_.Requests().back().items(0);
  EXPECT_EQ(phone_.Requests().back().app_name(), kApp);
  EXPECT_EQ(newItem.index(), 0);
  EXPECT_EQ(newItem.key_op(), Proto::KEY_OP_NEW_KEY);
  EXPECT_TRUE(newItem.identity_data_bytes().empty());
  EXPECT_FALSE(newItem.has_old_wrapped_key());
  EXPECT_FALSE(newItem.old_key_request());
  EXPECT_TRUE(newItem.new_dek_id().empty());
  EXPECT_EQ(newItem.new_associated_data_bytes(), ProtoBase::GetByteString(folderKey.GetAssociatedData2()));
  EXPECT_EQ(newItem.new_top_level_key(), 1);
  EXPECT_TRUE(newItem.new_key_request());
  EXPECT_FALSE(newItem.validate_associated_data());

  // A copy, so the unwrap request is compared with the envelope as it stood before the call.
  const auto envelope = *folderKey.GetTavriEnvelope();
  ASSERT_TRUE(Unwrap({&folderKey}).IsSuccess());
  const auto& unwrapItem = phone_.Requests().back().items(0);
  EXPECT_EQ(unwrapItem.key_op(), Proto::KEY_OP_UNWRAP_KEY);
  EXPECT_EQ(unwrapItem.identity_data_bytes(), envelope.identity_data_bytes());
  EXPECT_EQ(unwrapItem.old_associated_data_bytes(), envelope.associated_data_bytes());
  EXPECT_TRUE(ProtoBase::Equals(unwrapItem.old_wrapped_key(), envelope.encrypted_dek()));
  EXPECT_TRUE(unwrapItem.old_key_request());
  EXPECT_FALSE(unwrapItem.new_key_request());
  EXPECT_TRUE(unwrapItem.new_associated_data_bytes().empty());
}

// Each note stands for one case. The first has a new text and holds its key, so it is encrypted on
// the desktop; the second has new associated data and needs the phone; the third is unchanged.
TEST_F(EnvelopeOperationsTest, UpdateSendsOnlyTheItemsThatNeedThePhone) {
  NoteWrapper first, second(Items{{"title", "s"}}), third;
  Store(first, "1");
  Store(second, "2");
  Store(third, "3");
  ASSERT_TRUE(Unwrap({&first, &third}).IsSuccess());
  // Four requests so far: one for each of the three stores and one for the shared unwrap.
  const int before = phone_.RequestCount();

  first.SetText("1b");
  first.SetIsPayloadModified(true);
  second.SetItems({{"title", "s2"}});
  ASSERT_TRUE(Update({&first, &second, &third}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), before + 1);
  const auto& request = phone_.Requests().back();
  ASSERT_EQ(request.items_size(), 1);
  // The index is the item's place in the caller's list, not in the request: the second note is the
  // only item sent, yet carries index 1. Answers are matched to wrappers by this number.
  EXPECT_EQ(request.items(0).index(), 1);
  EXPECT_EQ(request.items(0).key_op(), Proto::KEY_OP_UPDATE_ASSOCIATED_DATA);
  // Rebinding needs no key on the desktop, since the payload stays encrypted as it was. That is
  // why the second note can be updated without being opened.
  EXPECT_FALSE(request.items(0).old_key_request());
  EXPECT_FALSE(request.items(0).new_key_request());
  for (auto* note : {&first, &second, &third}) EXPECT_TRUE(note->Result().IsSuccess());
}

// Unwrap and WrapNew send a request even when it has no items, while Update sends one only if some
// item needs the phone. The count therefore stops at 2.
TEST_F(EnvelopeOperationsTest, EmptyLists) {
  EXPECT_TRUE(Unwrap({}).IsSuccess());
  EXPECT_TRUE(WrapNew({}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), 2);
  EXPECT_EQ(phone_.Requests().back().items_size(), 0);
  EXPECT_TRUE(Update({}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), 2);
}

// Covers the changed payloads that need the phone and which keys each asks for. The old key is
// requested when the note does not hold it, the new one when the wrapper wants a fresh key on each
// change.
TEST_F(EnvelopeOperationsTest, ChangedPayloadWithoutItsKeyOrWithNewKeys) {
  struct Case {
    const char* name;
    bool newKeyOnChange;
    // Whether the note is unwrapped before the change and so holds its data key.
    bool opened;
    bool oldKeyRequest;
    bool newKeyRequest;
  };
  // The fourth combination, a kept key that is held, is missing because it sends no request; the
  // round-trip test covers it.
  const std::vector<Case> cases{
      {"kept key, not held: the phone returns it", false, false, true, false},
      {"new key wanted, held: the phone makes one", true, true, false, true},
      {"new key wanted, not held: both", true, false, true, true},
  };
  for (const auto& c : cases) {
    NoteWrapper note(Items{{"title", "t"}}, c.newKeyOnChange);
    Store(note, "old");
    if (c.opened) {
      ASSERT_TRUE(Unwrap({&note}).IsSuccess()) << c.name;
    }
    // A copy taken before the update replaces the key; empty when the note was not opened.
    const auto oldDek = note.Dek();
    note.SetText("new");
    note.SetIsPayloadModified(true);
    ASSERT_TRUE(Update({&note}).IsSuccess()) << c.name;
    const auto& item = phone_.Requests().back().items(0);
    EXPECT_EQ(item.key_op(), Proto::KEY_OP_REPLACE_KEY) << c.name;
    EXPECT_EQ(item.old_key_request(), c.oldKeyRequest) << c.name;
    EXPECT_EQ(item.new_key_request(), c.newKeyRequest) << c.name;
    // Only the second case gets here: the first keeps its key, and the third held no old key to
    // compare with.
    if (c.newKeyOnChange && oldDek) {
      EXPECT_FALSE(ProtoBase::Equals(*note.Dek(), *oldDek)) << c.name;
    }

    // Reopening goes through the stored envelope, so it fails if the wrapped key and the
    // ciphertext were not replaced together.
    note.ClearPayload();
    ASSERT_TRUE(Unwrap({&note}).IsSuccess()) << c.name;
    EXPECT_EQ(note.Text(), "new") << c.name;
  }
}

// One note with foreign or absent identity data stops the whole call, even when a sound note
// stands before it in the list.
TEST_F(EnvelopeOperationsTest, IdentityDataMismatchStopsBeforeAnyRequest) {
  NoteWrapper good, bad;
  Store(good, "g");
  Store(bad, "b");
  Proto::IdentityData identity;
  identity.set_app_name("Other");
  bad.MutableTavriEnvelope()->set_identity_data_bytes(ProtoBase::GetByteString(identity));
  // Store left a success here. Clearing it lets the check at the end tell an untouched note from
  // one that was processed.
  good.SetResult(Result());
  const int before = phone_.RequestCount();

  const auto unwrapped = Unwrap({&good, &bad});
  EXPECT_TRUE(unwrapped.IsError());
  EXPECT_NE(unwrapped.Message()->find("'Other'"), std::string::npos) << *unwrapped.Message();
  // The changed payload gives the update a reason to contact the phone, so an unchanged request
  // count shows that the identity check came first.
  bad.SetIsPayloadModified(true);
  bad.SetText("x");
  EXPECT_TRUE(Update({&good, &bad}).IsError());
  bad.MutableTavriEnvelope()->clear_identity_data_bytes();
  EXPECT_NE(Unwrap({&bad}).Message()->find("no identity data"), std::string::npos);

  // Covers all three calls above: two unwraps and one update.
  EXPECT_EQ(phone_.RequestCount(), before);
  EXPECT_FALSE(good.Result().Status().has_value());
  EXPECT_FALSE(good.HasPayload());
}

// The desktop compares the wrapper's items with those in the envelope itself, so a mismatch costs
// the user no approval.
TEST_F(EnvelopeOperationsTest, AssociatedDataMismatchStopsBeforeAnyRequest) {
  NoteWrapper note;
  Store(note, "n");
  const int before = phone_.RequestCount();
  note.SetItems({{"title", "other"}});
  const auto result = Unwrap({&note});
  EXPECT_TRUE(result.IsError());
  EXPECT_NE(result.Message()->find("associated data do not match"), std::string::npos) << *result.Message();
  EXPECT_EQ(phone_.RequestCount(), before);
}

// The name stored in the envelope wins over the wrapper's. A note wrapped under one name opens
// under another, does not count as changed, and keeps the stored name when its items are replaced.
TEST_F(EnvelopeOperationsTest, KeyEncryptionKeyNameIsNeitherComparedNorReplaced) {
  NoteWrapper note;
  note.kekName = "phone-kek";
  Store(note, "n");
  note.kekName = "desktop";
  ASSERT_TRUE(Unwrap({&note}).IsSuccess());

  // Unchanged items: no change counted, nothing sent.
  ASSERT_TRUE(Update({&note}).IsSuccess());
  // The wrapper now says "desktop" and the envelope "phone-kek"; a comparison of the whole message
  // would report a change here.
  EXPECT_FALSE(note.IsAssociatedDataChanged());
  const int before = phone_.RequestCount();

  note.SetItems({{"title", "new"}});
  ASSERT_TRUE(Update({&note}).IsSuccess());
  EXPECT_EQ(phone_.RequestCount(), before + 1);
  // The sent bytes are parsed back to show that the new items travel with the old name.
  const auto sent = Proto::Create<Proto::AssociatedData2>(
      Vorkel::Common::AsBytes(phone_.Requests().back().items(0).new_associated_data_bytes()));
  EXPECT_EQ(sent->kek_name(), "phone-kek");
}

// No items and no name serialize to zero bytes, which still count as associated data: they open
// for a wrapper without items and are refused for one that has some.
TEST_F(EnvelopeOperationsTest, EmptyAssociatedData) {
  NoteWrapper note(Items{});
  Store(note, "n");
  EXPECT_TRUE(note.GetTavriEnvelope()->associated_data_bytes().empty());
  ASSERT_TRUE(Unwrap({&note}).IsSuccess());
  EXPECT_EQ(note.Text(), "n");

  // Stored without items, now with one: the update binds the key to it.
  note.SetItems({{"title", "t"}});
  ASSERT_TRUE(Update({&note}).IsSuccess());
  note.ClearPayload();
  ASSERT_TRUE(Unwrap({&note}).IsSuccess());

  // Unlike the note above, this one gets its item without an update, so the envelope and the
  // wrapper disagree.
  NoteWrapper stored(Items{});
  Store(stored, "s");
  stored.SetItems({{"title", "t"}});
  EXPECT_TRUE(Unwrap({&stored}).IsError());
}

TEST_F(EnvelopeOperationsTest, RefusedItemsFailAloneAndAreCounted) {
  NoteWrapper a, b, c;
  Store(a, "a");
  Store(b, "b");
  Store(c, "c");
  // Keyed by item index, so the first two notes are refused and the third is answered as usual.
  phone_.refuseItems = {{0, "declined"}, {1, "declined"}};
  const auto result = Unwrap({&a, &b, &c});
  ASSERT_TRUE(result.IsError());
  // The overall result only counts the failures; the reason for each is in the note's own result.
  EXPECT_EQ(*result.Message(), "2 of 3 items failed in the key operation.");
  EXPECT_NE(a.Result().Message()->find("declined (item 0)"), std::string::npos) << *a.Result().Message();
  EXPECT_TRUE(b.Result().IsError());
  EXPECT_FALSE(a.HasPayload());
  // A refused note stays closed, with neither key nor payload, while its neighbour in the same
  // reply opens.
  EXPECT_FALSE(a.Dek().has_value());
  EXPECT_TRUE(c.Result().IsSuccess());
  EXPECT_EQ(c.Text(), "c");
}

// When the command itself fails there are no answers to sort out. The phone's message is passed on
// word for word, the stored note stays closed and the new one gets no envelope.
TEST_F(EnvelopeOperationsTest, FailedCommandChangesNoItem) {
  NoteWrapper stored, fresh;
  Store(stored, "s");
  fresh.SetText("f");
  phone_.failWith = "The QR command timed out.";
  EXPECT_EQ(Unwrap({&stored}).Message(), "The QR command timed out.");
  EXPECT_EQ(WrapNew({&fresh}).Message(), "The QR command timed out.");
  EXPECT_FALSE(stored.HasPayload());
  EXPECT_FALSE(fresh.GetTavriEnvelope().has_value());
  EXPECT_FALSE(fresh.Dek().has_value());
}

// Replies that must not reach an envelope: each leaves the item as it was and fails it alone.
TEST_F(EnvelopeOperationsTest, UnusableAnswersFailTheirItem) {
  using Tamper = std::function<void(Proto::KeyOpResponseItem&)>;
  // UpdateReplaceKey changes the text of a closed note, UpdateAssociatedData its items; each leads
  // to a different key operation and so to different checks on the answer.
  enum class Operation { Unwrap, WrapNew, UpdateReplaceKey, UpdateAssociatedData };
  struct Case {
    const char* name;
    Operation operation;
    Tamper tamper;
    // The overall message is the same for each case, so this part of the item's message shows that
    // the intended check refused it.
    const char* messagePart;
  };
  const auto identityWith = [](const char* appName, int32_t topLevelKey) {
    // Captures by copy, because the returned lambda runs after identityWith has returned and its
    // parameters are gone.
    return [=](Proto::KeyOpResponseItem& item) {
      Proto::IdentityData identity;
      identity.set_app_name(appName);
      identity.set_top_level_key(topLevelKey);
      item.set_identity_data_bytes(ProtoBase::GetByteString(identity));
    };
  };
  // Each row spoils one thing in an otherwise good answer. The flag case, for example, reports 1
  // for a note whose wrapper says 0.
  const std::vector<Case> cases{
      {"unwrap, another operation echoed", Operation::Unwrap,
       [](auto& item) { item.set_key_op(Proto::KEY_OP_NEW_KEY); }, "another key operation"},
      {"unwrap, no key", Operation::Unwrap, [](auto& item) { item.clear_old_unwrapped_key(); },
       "no usable data key"},
      {"unwrap, short key", Operation::Unwrap,
       [](auto& item) { item.mutable_old_unwrapped_key()->set_key_bytes("short"); }, "no usable data key"},
      {"new, another operation echoed", Operation::WrapNew,
       [](auto& item) { item.set_key_op(Proto::KEY_OP_UNWRAP_KEY); }, "another key operation"},
      {"new, no key", Operation::WrapNew, [](auto& item) { item.clear_new_unwrapped_key(); },
       "no usable data key"},
      {"new, no wrapped key", Operation::WrapNew, [](auto& item) { item.clear_new_wrapped_key(); },
       "no wrapped data key"},
      {"new, other associated data", Operation::WrapNew,
       [](auto& item) { item.clear_new_associated_data_bytes(); }, "differ from the ones asked for"},
      {"new, no identity data", Operation::WrapNew, [](auto& item) { item.clear_identity_data_bytes(); },
       "no identity data"},
      {"new, identity data of another application", Operation::WrapNew, identityWith("Other", 0), "'Other'"},
      {"new, identity data of a folder key", Operation::WrapNew, identityWith(kApp, 1), "flag 1"},
      {"new, unreadable identity data", Operation::WrapNew,
       [](auto& item) { item.set_identity_data_bytes("\x0A\x05"); }, "cannot be read"},
      {"update, another operation echoed", Operation::UpdateAssociatedData,
       [](auto& item) { item.set_key_op(Proto::KEY_OP_REPLACE_KEY); }, "another key operation"},
      {"update, no wrapped key", Operation::UpdateAssociatedData,
       [](auto& item) { item.clear_new_wrapped_key(); }, "no wrapped data key"},
      {"update, other associated data", Operation::UpdateAssociatedData,
       [](auto& item) { item.set_new_associated_data_bytes(""); }, "differ from the ones asked for"},
      {"update, key asked for but missing", Operation::UpdateReplaceKey,
       [](auto& item) { item.clear_old_unwrapped_key(); }, "no usable data key"},
  };
  for (const auto& c : cases) {
    NoteWrapper note;
    if (c.operation != Operation::WrapNew) Store(note, "stored");
    // A copy to compare with afterwards; empty for WrapNew, where the note has no envelope yet.
    const auto envelopeBefore = note.GetTavriEnvelope();
    // Set only after Store, whose own request must be answered normally, and removed after the
    // call for the sake of the next round.
    phone_.tamper = [&](KeyOpResponse& response) { c.tamper(*response.mutable_items(0)); };
    Result result;
    switch (c.operation) {
      case Operation::Unwrap:
        result = Unwrap({&note});
        break;
      case Operation::WrapNew:
        note.SetText("new");
        result = WrapNew({&note});
        break;
      case Operation::UpdateReplaceKey:
        // The note is closed and keeps its key on change, so the request asks for the old key,
        // which the tampered answer then lacks.
        note.SetText("changed");
        note.SetIsPayloadModified(true);
        result = Update({&note});
        break;
      case Operation::UpdateAssociatedData:
        note.SetItems({{"title", "renamed"}});
        result = Update({&note});
        break;
    }
    phone_.tamper = nullptr;
    EXPECT_EQ(result.Message(), "1 of 1 items failed in the key operation.") << c.name;
    ASSERT_TRUE(note.Result().IsError()) << c.name;
    EXPECT_NE(note.Result().Message()->find(c.messagePart), std::string::npos)
        << c.name << ": " << *note.Result().Message();
    EXPECT_EQ(note.GetTavriEnvelope().has_value(), envelopeBefore.has_value()) << c.name;
    if (envelopeBefore) {
      // The whole envelope is compared, so even one field written before the answer was refused
      // would show.
      EXPECT_TRUE(ProtoBase::Equals(*note.GetTavriEnvelope(), *envelopeBefore)) << c.name;
    }
    // Store left these notes without a data key, so one found here could only come from the
    // refused answer.
    if (c.operation != Operation::WrapNew) {
      EXPECT_FALSE(note.Dek().has_value()) << c.name;
    }
  }
}

// A missing answer fails just its own item. An index that is repeated or out of range fails the
// whole call and leaves the notes untouched, even those with a good answer.
TEST_F(EnvelopeOperationsTest, EveryItemIsAnsweredExactlyOnce) {
  NoteWrapper a, b;
  Store(a, "a");
  Store(b, "b");

  // Drops the answer for index 1; the one for index 0 still opens its note.
  phone_.tamper = [](KeyOpResponse& response) { response.mutable_items()->RemoveLast(); };
  const auto missing = Unwrap({&a, &b});
  EXPECT_EQ(missing.Message(), "1 of 2 items failed in the key operation.");
  EXPECT_TRUE(a.Result().IsSuccess());
  EXPECT_EQ(b.Result().Message(), "The phone's reply has no answer for item 1.");
  a.ClearPayload();

  // With two items the valid indexes are 0 and 1. The rows yield the indexes 0, 1, 0, then 0, 0,
  // then 0, 2, and last 0, -1.
  const std::vector<std::pair<std::function<void(KeyOpResponse&)>, std::string>> cases{
      {[](KeyOpResponse& response) { *response.add_items() = response.items(0); }, "more than once"},
      {[](KeyOpResponse& response) { response.mutable_items(1)->set_index(0); }, "more than once"},
      {[](KeyOpResponse& response) { response.mutable_items(1)->set_index(2); }, "not in the request"},
      {[](KeyOpResponse& response) { response.mutable_items(1)->set_index(-1); }, "not in the request"},
  };
  for (const auto& [tamper, messagePart] : cases) {
    // Clears the earlier success, so that a status found after the call must have been set by it.
    a.SetResult(Result());
    phone_.tamper = tamper;
    const auto result = Unwrap({&a, &b});
    ASSERT_TRUE(result.IsError());
    EXPECT_NE(result.Message()->find(messagePart), std::string::npos) << *result.Message();
    EXPECT_FALSE(a.HasPayload());
    EXPECT_FALSE(a.Dek().has_value());
    EXPECT_FALSE(a.Result().Status().has_value());
  }
}

TEST_F(EnvelopeOperationsTest, UpdateTakesTheKeyThatItsOperationReturns) {
  // UpdateAssociatedData returns no key to use, even when the answer carries one.
  NoteWrapper note;
  Store(note, "n");
  ASSERT_TRUE(Unwrap({&note}).IsSuccess());
  // A copy, since the update could replace the key inside the note.
  const auto held = *note.Dek();
  note.SetItems({{"title", "new"}});
  // Plants a well-formed 32-byte AES key, so that only the kind of operation, not a failed key
  // check, can keep it out of the note.
  phone_.tamper = [](KeyOpResponse& response) {
    *response.mutable_items(0)->mutable_new_unwrapped_key() =
        Vorkel::Common::Proto::Records::CryptoKey::CreateAes(Vorkel::Common::Bytes(32, 1));
  };
  ASSERT_TRUE(Update({&note}).IsSuccess());
  EXPECT_TRUE(ProtoBase::Equals(*note.Dek(), held));

  // ReplaceKey with both keys takes the new one.
  NoteWrapper renewed(Items{{"title", "t"}}, true);
  Store(renewed, "r");
  phone_.tamper = nullptr;
  renewed.SetText("r2");
  renewed.SetIsPayloadModified(true);
  ASSERT_TRUE(Update({&renewed}).IsSuccess());
  const auto& item = phone_.Requests().back().items(0);
  // The note is closed and wants a fresh key on change, so both keys are asked for and the answer
  // holds two to choose from.
  ASSERT_TRUE(item.old_key_request() && item.new_key_request());
  renewed.ClearPayload();
  ASSERT_TRUE(Unwrap({&renewed}).IsSuccess());
  // The text opens only if it was encrypted with the key whose wrapped form is now in the
  // envelope.
  EXPECT_EQ(renewed.Text(), "r2");
}

// The type is compared after the key has been accepted, so the item fails but keeps its key, and
// the payload it already had is not replaced.
TEST_F(EnvelopeOperationsTest, PayloadTypeMismatchKeepsTheKeyAndThePayload) {
  NoteWrapper note;
  Store(note, "n");
  note.SetText("held");

  // Differs from NoteWrapper in the type alone; its associated data match, so the call gets as far
  // as the type check.
  class OtherTypeWrapper : public NoteWrapper {
   public:
    std::string GetPayloadType() const override { return "memo"; }
  };
  OtherTypeWrapper reader;
  reader.SetTavriEnvelope(note.GetTavriEnvelope());
  // Gives the reader a payload of its own, so that a lost or overwritten one would be noticed.
  reader.SetText("held");
  const auto result = Unwrap({&reader});
  EXPECT_TRUE(result.IsError());
  EXPECT_NE(reader.Result().Message()->find("'note' instead of 'memo'"), std::string::npos);
  EXPECT_TRUE(reader.Dek().has_value());
  EXPECT_EQ(reader.Text(), "held");
}

// An empty text is a success without a payload, and the payload the note held before is dropped
// rather than left looking like the stored one.
TEST_F(EnvelopeOperationsTest, EmptyPayloadUnwrapsToNoPayload) {
  NoteWrapper note;
  Store(note, "");
  note.SetText("held");
  ASSERT_TRUE(Unwrap({&note}).IsSuccess());
  EXPECT_TRUE(note.Result().IsSuccess());
  EXPECT_FALSE(note.HasPayload());
}

// Damaged ciphertext raises an exception instead of an item error, so it passes through the call
// to the caller. The note gets neither key nor payload, although the phone's answer was good.
TEST_F(EnvelopeOperationsTest, PayloadThatDoesNotDecryptThrows) {
  NoteWrapper note;
  Store(note, "n");
  auto* payload = note.MutableTavriEnvelope()->mutable_encrypted_payload()->mutable_bytes();
  // Flipping one bit keeps the length, so decryption itself has to notice the damage.
  payload->back() = static_cast<char>(payload->back() ^ 1);
  EXPECT_THROW(Unwrap({&note}), Vorkel::Common::CryptographicError);
  EXPECT_FALSE(note.Dek().has_value());
  EXPECT_FALSE(note.HasPayload());
}

// The missing payload is found before anything is sent, so the user is not asked to approve a wrap
// that cannot be finished.
TEST_F(EnvelopeOperationsTest, NewItemWithoutPayloadIsRefusedBeforeTheRequest) {
  NoteWrapper note;
  EXPECT_THROW(WrapNew({&note}), Vorkel::Common::InvalidOperationError);
  EXPECT_EQ(phone_.RequestCount(), 0);
}

}  // namespace
}  // namespace Tavri::Client::Context
