/*
 * Builds made-up vault records by chaining random choices, all of them drawn from a single
 * std::mt19937_64. NextItem picks a script once and passes it to the helpers, which join entries
 * from that script's pools into names, logins and notes. Since there is one stream, the output
 * depends on the seed and on the sequence of calls. An extra NextId between two items, or one more
 * Below call in a helper, changes everything drawn after it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vault/ResourceData.pb.h"

namespace Tavri::App::PasswordManager::Client::Testing {

// Vault items as people keep them, drawn from a fixed seed so that every run measures the same folder: site
// and service names, e-mail addresses and logins, notes from empty to a few kilobytes, creation times over
// ten years, in Latin (English and accented), Cyrillic, Greek, Chinese and Arabic script. A few notes hold
// what people paste: separator lines, long runs of one letter, recovery codes.
class RealisticItems {
 public:
  // Two objects with the same seed give the same results only if their methods are called in the
  // same order.
  explicit RealisticItems(uint64_t seed) : random_(seed) {}

  // An id in the vault's GUID form, from the same seed.
  std::string NextId() {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string id;
    // The groups add up to 32 hex digits, which with four hyphens makes 36 characters. Every digit
    // is random, so no GUID version or variant bits are set.
    for (int group : {8, 4, 4, 4, 12}) {
      // The id is empty only before the first group, so hyphens fall between groups and never
      // lead.
      if (!id.empty()) id += '-';
      for (int i = 0; i < group; ++i) id += kHex[Below(16)];
    }
    return id;
  }

  Proto::ResourceData NextItem() {
    // Drawn once per item, so that its name, login and notes agree in script.
    const Script& script = PickScript();
    Proto::ResourceData data;
    data.set_resource_name(Name(script));
    // One item in ten gets no username and, below, about half get no notes; those fields stay
    // unset instead of holding generated text.
    if (Below(10) != 0) data.set_username(Username(script));
    data.set_resource_type(std::string(Pick(kTypes)));
    if (Below(2) == 0) data.set_resource_notes(Notes(script));
    // One item in thirty has no creation time, which makes readers take their path for a missing
    // date.
    if (Below(30) != 0) {
      // Minutes over the ten years before 2026-01-01, as the vault stores them.
      const int64_t minutes = static_cast<int64_t>(Below(10 * 365 * 24 * 60));
      // The draw runs from 0 to 5,255,999 minutes, so the newest time is the base itself and the
      // oldest is just under 3,650 days earlier. The result is a whole number of minutes, with no
      // odd seconds.
      data.mutable_created()->set_seconds(1767225600 - minutes * 60);
    }
    if (Below(50) == 0) data.set_file_path("/home/user/Documents/" + Word(kLatin) + ".pdf");
    return data;
  }

 private:
  // The pools for one script. The constants below fill it by position, so reordering these fields
  // would turn names into note words without a compile error. Each pool needs at least one entry,
  // because Pick divides by its size.
  struct Script {
    std::vector<std::string_view> names;
    std::vector<std::string_view> words;
    std::vector<std::string_view> people;
  };

  static inline const Script kLatin{
      {"GitHub",       "Google",      "Amazon",      "Netflix",    "Spotify",    "PayPal",
       "Dropbox",      "Slack",       "Zoom",        "LinkedIn",   "Twitter",    "Facebook",
       "Steam",        "Adobe",       "Microsoft",   "Apple ID",   "Chase Bank", "Wells Fargo",
       "eBay",         "Airbnb",      "Booking.com", "Uber",       "Reddit",     "Stack Overflow",
       "DigitalOcean", "AWS Console", "Home Wi-Fi",  "Office VPN", "NAS",        "Router admin",
       "Gmail",        "Outlook",     "Proton Mail", "Fastmail",   "Discord",    "Twitch"},
      {"account", "password", "recovery", "security", "question", "answer",   "the",     "for",     "and",
       "with",    "old",      "new",      "work",     "home",     "shared",   "family",  "login",   "billing",
       "address", "phone",    "number",   "backup",   "codes",    "used",     "since",   "changed", "last",
       "year",    "card",     "expires",  "support",  "ticket",   "customer", "renewal", "monthly", "plan",
       "server",  "port",     "key",      "token",    "please",   "note",     "that",    "this",    "is"},
      {"john", "mary", "alex", "sam", "chris", "kate", "peter", "anna", "david", "laura", "mike", "sarah"}};
  static inline const Script kAccented{
      {"Sparkasse Köln", "Deutsche Bahn", "Crédit Agricole", "Société Générale", "Żabka", "Allegro",
       "PKO Bank", "Caixa Geral", "Banque Populaire", "Mobilní banka", "Posteo", "Zürich Versicherung",
       "Lufthansa Miles"},
      {"Passwort", "Kundennummer", "Zugang", "für",        "über",   "mot",   "passe",
       "société",  "élève",        "naïve",  "hasło",      "konto",  "łódź",  "święto",
       "dostęp",   "número",       "cuenta", "contraseña", "straße", "grüße", "café"},
      {"jürgen", "françois", "zoë", "łukasz", "józef", "renée", "björn", "søren", "añez", "göran"}};
  // Here and in the Greek, Chinese and Arabic pools people are spelled in plain Latin letters, so
  // those items mix a native-script name with an ASCII login.
  static inline const Script kCyrillic{
      {"Сбербанк", "Госуслуги", "Яндекс", "ВКонтакте", "Почта России", "Тинькофф", "Озон", "Авито",
       "Мегафон"},
      {"пароль", "логин", "счёт",   "карта", "номер", "телефон", "вход",  "резервный", "код",    "для",
       "работы", "дома",  "старый", "новый", "банк",  "почта",   "адрес", "ответ",     "вопрос", "секретный"},
      {"ivan", "olga", "dmitry", "natasha", "sergey", "elena"}};
  static inline const Script kGreek{
      {"Τράπεζα Πειραιώς", "Εθνική Τράπεζα", "ΔΕΗ", "Cosmote", "ΟΤΕ", "Taxisnet"},
      {"κωδικός", "λογαριασμός", "πρόσβαση", "για", "και", "τράπεζα", "κάρτα", "αριθμός", "σπίτι", "δουλειά"},
      {"giorgos", "maria", "nikos", "eleni"}};
  static inline const Script kChinese{
      {"微信", "支付宝", "淘宝", "京东", "百度网盘", "招商银行", "中国银行", "网易邮箱", "哔哩哔哩"},
      {"密码", "账号", "登录", "银行卡", "手机号", "备用", "验证码", "工作", "家里", "安全问题", "答案",
       "邮箱"},
      {"wang.wei", "li.na", "zhang.min", "liu.yang"}};
  static inline const Script kArabic{
      {"بنك الراجحي", "البنك الأهلي", "أبشر", "نون", "سوق.كوم", "اتصالات"},
      {"كلمة", "المرور", "حساب", "بطاقة", "رقم", "الهاتف", "العمل", "المنزل", "سؤال", "الأمان", "البريد"},
      {"ahmed", "fatima", "omar", "layla"}};

  // Repeats act as weights: Login fills three of nine places, so a third of the items get it.
  static constexpr std::array<std::string_view, 9> kTypes{"Login", "Login",  "Login", "Bank", "Email",
                                                          "Wi-Fi", "Server", "Card",  "Note"};
  static constexpr std::array<std::string_view, 8> kDomains{
      "gmail.com", "outlook.com", "yahoo.com", "example.org", "mail.ru", "web.de", "qq.com", "icloud.com"};

  // Returns a value from 0 to bound - 1; bound must not be zero. A plain remainder maps engine
  // output to values the same way with every standard library, which std::uniform_int_distribution
  // does not promise.
  size_t Below(size_t bound) { return static_cast<size_t>(random_() % bound); }

  // Works for both the vectors and the arrays above. The returned view points at a string literal,
  // so it outlives the call.
  template <class List>
  std::string_view Pick(const List& list) {
    return list[Below(list.size())];
  }

  const Script& PickScript() {
    // The limits are cumulative, so the tests must stay in rising order: 60% Latin, 15% accented,
    // 10% Cyrillic and 5% for each of the other three. A roll of 74 is still accented, 75 is
    // Cyrillic.
    const size_t roll = Below(100);
    if (roll < 60) return kLatin;
    if (roll < 75) return kAccented;
    if (roll < 85) return kCyrillic;
    if (roll < 90) return kGreek;
    if (roll < 95) return kChinese;
    return kArabic;
  }

  std::string Word(const Script& script) { return std::string(Pick(script.words)); }

  std::string Name(const Script& script) {
    std::string name(Pick(script.names));
    // Three of the six outcomes leave the name bare, so the same name can turn up on many items in
    // a large folder. The others give forms such as "NAS (work)", "NAS 3" or "NAS – token".
    switch (Below(6)) {
      case 0:
        name += " (work)";
        break;
      case 1:
        // Numbers run from 2 to 5, as for a second or later account.
        name += " " + std::to_string(2 + Below(4));
        break;
      case 2:
        // The dash is not ASCII, so even a Latin name can contain a multi-byte character.
        name += " – " + Word(script);
        break;
      default:
        break;
    }
    return name;
  }

  std::string Username(const Script& script) {
    std::string person(Pick(script.people));
    // A third are short logins with an unpadded number from 0 to 999, such as olga7; the rest are
    // e-mail addresses.
    if (Below(3) == 0) return person + std::to_string(Below(1000));
    return person + "." + std::string(Pick(kLatin.people)) + "@" + std::string(Pick(kDomains));
  }

  std::string Sentence(const Script& script) {
    std::string sentence;
    // Gives 4 to 15 words, repeats allowed.
    const size_t words = 4 + Below(12);
    for (size_t i = 0; i < words; ++i) {
      if (i > 0) sentence += ' ';
      sentence += Word(script);
    }
    // The trailing space lets Notes append the next piece directly.
    return sentence + ". ";
  }

  std::string Notes(const Script& script) {
    // Mostly a line or two; some a paragraph; a few a pasted page.
    const size_t roll = Below(100);
    // The targets are 20 to 99, 100 to 499 and 500 to 2,999, for 60%, 32% and 8% of notes. They
    // count UTF-8 bytes, so a Chinese note has far fewer characters than a Latin one of equal
    // length.
    const size_t length = roll < 60 ? 20 + Below(80) : roll < 92 ? 100 + Below(400) : 500 + Below(2500);
    std::string notes;
    // Whole pieces are added until the target is reached, so a note can run past it by part of the
    // last piece and is never empty.
    while (notes.size() < length) {
      // Each special piece has a 1 in 40 chance per round and the other 36 outcomes add a
      // sentence, so long notes are likelier to contain one.
      switch (Below(40)) {
        case 0:
          notes += "\n----------------------------------------\n";
          break;
        case 1:
          notes += "PIN " + std::to_string(1000 + Below(9000)) + ". ";
          break;
        case 2: {
          notes += "Recovery codes:";
          // The offset keeps each code at exactly eight digits, with no leading zero to lose.
          for (int i = 0; i < 5; ++i) notes += " " + std::to_string(10000000 + Below(90000000));
          notes += "\n";
          break;
        }
        case 3:
          // A run of 8 to 47 letters without a break.
          notes += std::string(8 + Below(40), 'a') + "! ";
          break;
        default:
          notes += Sentence(script);
      }
    }
    return notes;
  }

  // The only state that changes between calls. A copied object copies it and goes on to produce
  // the same items as the original.
  std::mt19937_64 random_;
};

}  // namespace Tavri::App::PasswordManager::Client::Testing
