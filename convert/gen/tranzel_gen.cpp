// Builds Tranzel's tables from Debian's data at build time:
//  - the code pages 936 and 950 as glibc's iconv defines them (CP936, CP950);
//  - the GB -> Big5 table resource: each GBK character with the Big5
//    characters it stands for, from OpenCC's simplified/traditional character
//    pairs (Taiwan variants preferred), ordered so that the reverse table
//    gives OpenCC's preferred simplified form of each Big5 character;
//  - the detection lists from their UTF-8 sources;
//  - the fix lists b5fix.dat, GBfix.dat and STfix.dat from OpenCC's phrase
//    lists, keeping only rows that the table pass gets wrong and that encode
//    in the target code page.
//
// usage: tranzel_gen OPENCC_TEXT_DIR DATA_SRC_DIR RESOURCES_CPP OUT_DATA_DIR
// OPENCC_TEXT_DIR holds the dictionaries dumped to text with opencc_dict.
#include "convert/src/code_tables.h"
#include "convert/src/comma_text.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using tranzel::CodeTables;
using U32 = std::u32string;

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      std::cerr << "tranzel_gen: iconv cannot convert " << from << " to " << to << "\n";
      std::exit(1);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  // Strict conversion: nullopt when any input does not convert.
  std::optional<std::string> run(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = out.data();
    std::size_t ol = out.size();
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - ol);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string to_utf32(const U32& s) {
  std::string b;
  for (char32_t c : s)
    for (int k = 0; k < 4; ++k) b += static_cast<char>((c >> (8 * k)) & 0xFF);
  return b;
}

U32 from_utf32(const std::string& b) {
  U32 s;
  for (std::size_t i = 0; i + 3 < b.size(); i += 4)
    s += static_cast<char32_t>(static_cast<unsigned char>(b[i]) |
                               static_cast<unsigned char>(b[i + 1]) << 8 |
                               static_cast<unsigned char>(b[i + 2]) << 16 |
                               static_cast<unsigned char>(b[i + 3]) << 24);
  return s;
}

Iconv& utf8_to_32() { static Iconv c("UTF-32LE", "UTF-8"); return c; }

U32 u32(const std::string& utf8) {
  auto r = utf8_to_32().run(utf8);
  if (!r) {
    std::cerr << "tranzel_gen: bad UTF-8 in the data\n";
    std::exit(1);
  }
  return from_utf32(*r);
}


// One code page: decoding of every byte and code, strict encoding of text.
struct CodePageData {
  const char* name;
  std::uint16_t single[128] = {};
  std::vector<std::uint16_t> dbl = std::vector<std::uint16_t>(126 * 256, 0);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> overrides;
  Iconv dec, enc;

  explicit CodePageData(const char* n) : name(n), dec("UTF-32LE", n), enc(n, "UTF-32LE") {}

  char32_t decode(std::string_view bytes) {
    auto r = dec.run(bytes);
    if (!r || r->size() != 4) return 0;
    char32_t c = from_utf32(*r)[0];
    return c < 0x10000 ? c : 0;  // the tables hold 16-bit units only
  }

  std::optional<std::string> encode(const U32& text) { return enc.run(to_utf32(text)); }

  // The code of one character, 0 when the page lacks it.
  unsigned code(char32_t c) {
    auto r = encode(U32(1, c));
    if (!r || r->empty() || r->size() > 2) return 0;
    if (r->size() == 1) return static_cast<unsigned char>((*r)[0]);
    return static_cast<unsigned char>((*r)[0]) << 8 | static_cast<unsigned char>((*r)[1]);
  }

  void build() {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      char c = static_cast<char>(b);
      single[b - 0x80] = static_cast<std::uint16_t>(decode(std::string_view(&c, 1)));
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
        char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        dbl[(lead - 0x81) * 256 + trail] = static_cast<std::uint16_t>(decode(std::string_view(two, 2)));
      }
    // The library inverts the decoding (first code wins); record where the
    // encoder of iconv says otherwise.
    std::vector<std::uint16_t> inv(0x10000, 0);
    for (unsigned b = 1; b < 0x80; ++b) inv[b] = static_cast<std::uint16_t>(b);
    for (unsigned b = 0x80; b < 0x100; ++b)
      if (single[b - 0x80] && !inv[single[b - 0x80]]) inv[single[b - 0x80]] = static_cast<std::uint16_t>(b);
    for (unsigned i = 0; i < dbl.size(); ++i)
      if (dbl[i] && !inv[dbl[i]]) inv[dbl[i]] = static_cast<std::uint16_t>((0x81 + i / 256) << 8 | (i % 256));
    for (char32_t u = 1; u < 0x10000; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      unsigned c = code(u);
      if (c != inv[u]) overrides.emplace_back(static_cast<std::uint16_t>(u), static_cast<std::uint16_t>(c));
    }
  }

  // A two-byte code of a character, 0 when the page lacks it or holds it as
  // a single byte.
  unsigned code2(char32_t c) {
    unsigned r = code(c);
    return r >= 0x100 ? r : 0;
  }
};

using Dict = std::map<U32, std::vector<U32>>;

Dict read_dict(const std::string& path) {
  std::ifstream f(path);
  if (!f) {
    std::cerr << "tranzel_gen: cannot read " << path << "\n";
    std::exit(1);
  }
  Dict d;
  std::string line;
  while (std::getline(f, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    U32 key = u32(line.substr(0, tab));
    std::vector<U32> vals;
    std::istringstream rest(line.substr(tab + 1));
    std::string v;
    while (rest >> v) vals.push_back(u32(v));
    if (!key.empty() && !vals.empty()) d.emplace(std::move(key), std::move(vals));
  }
  return d;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::cerr << "tranzel_gen: cannot read " << path << "\n";
    std::exit(1);
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f) {
    std::cerr << "tranzel_gen: cannot write " << path << "\n";
    std::exit(1);
  }
}

std::string two(unsigned code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

void emit_bytes(std::ostream& o, const char* name, const std::string& bytes, bool sized) {
  o << "const unsigned char " << name << "[" << (sized ? std::to_string(bytes.size()) : "")
    << "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i)
    o << (i % 24 ? "" : "\n") << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
  o << "};\n";
}

template <class T>
void emit_u16(std::ostream& o, const char* name, const T* v, std::size_t n) {
  o << "const std::uint16_t " << name << "[" << n << "] = {";
  for (std::size_t i = 0; i < n; ++i) o << (i % 16 ? "" : "\n") << v[i] << ",";
  o << "};\n";
}

void emit_overrides(std::ostream& o, const char* name,
                    const std::vector<std::pair<std::uint16_t, std::uint16_t>>& v) {
  o << "const EncodeOverride " << name << "s[] = {";
  for (auto& [u, c] : v) o << "{" << u << "," << c << "},";
  if (v.empty()) o << "{0,0}";
  o << "};\nconst std::size_t " << name << "Count = " << v.size() << ";\n";
}

// A fix-list file: layout line, titles, rows; lines end with CR LF.
std::string fix_list_file(const std::string& titles,
                          const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out = "-1,-1,-1,-1,-1,-1\r\n" + titles + "\r\n";
  for (auto& [s, t] : rows) out += tranzel::join_comma_text({s, t}) + "\r\n";
  return out;
}

// Rows in first-seen order, one per source.
struct RowSet {
  std::vector<std::pair<std::string, std::string>> rows;
  std::unordered_set<std::string> sources;
  void add(const std::string& s, const std::string& t) {
    if (!s.empty() && sources.insert(s).second) rows.emplace_back(s, t);
  }
};

// Phrases that the table pass already gets right are kept as rows that map
// to themselves only where they hold the source of another row at a
// character boundary: there they stop that row from firing inside them.
void add_blockers(RowSet& set, const std::vector<std::string>& right) {
  std::size_t active = set.rows.size();
  for (const std::string& p : right) {
    bool holds = false;
    for (std::size_t i = 0; i < p.size() && !holds;) {
      for (std::size_t len = 2; i + len <= p.size() && !holds; len += 2)
        holds = (i > 0 || i + len < p.size()) && set.sources.count(p.substr(i, len));
      i += static_cast<unsigned char>(p[i]) >= 0x81 ? 2 : 1;
    }
    if (holds) set.add(p, p);
  }
  std::cerr << "tranzel_gen: " << active << " fix rows, " << set.rows.size() - active
            << " guard rows\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: tranzel_gen OPENCC_TEXT_DIR DATA_SRC_DIR RESOURCES_CPP OUT_DATA_DIR\n";
    return 2;
  }
  const std::string oc = argv[1], src = argv[2], res_cpp = argv[3], out_dir = argv[4];

  CodePageData gbk("CP936"), big5("CP950");
  gbk.build();
  big5.build();

  Dict st_chars = read_dict(oc + "/STCharacters.txt");
  Dict ts_chars = read_dict(oc + "/TSCharacters.txt");
  Dict st_phrases = read_dict(oc + "/STPhrases.txt");
  Dict ts_phrases = read_dict(oc + "/TSPhrases.txt");
  Dict tw_phrases = read_dict(oc + "/TWPhrases.txt");
  Dict tw_variants = read_dict(oc + "/TWVariants.txt");

  auto tw = [&](U32 s) {  // Taiwan variant forms of a traditional text
    for (char32_t& c : s) {
      auto it = tw_variants.find(U32(1, c));
      if (it != tw_variants.end() && it->second[0].size() == 1) c = it->second[0][0];
    }
    return s;
  };

  // --- The GB -> Big5 table resource -------------------------------------
  // Preferred Big5 for each GBK code, and preferred GB for each Big5 code.
  std::map<unsigned, std::vector<unsigned>> g2b;  // gb -> Big5 candidates
  std::map<unsigned, unsigned> b2g;                // big5 -> gb
  // Where the character pass (GB files read character by character) takes
  // another Big5 code than the table: GB characters that OpenCC names among
  // their own traditional forms (台, 干, 后, 里) and that Big5 holds stay
  // themselves, where the table prefers another form (臺, 幹, 後, 裏); and
  // the ETen numbers (below) come back as the codes they went from.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> character_forms;  // gb, big5
  for (unsigned g = 0x8140; g <= 0xFEFE; ++g) {
    if (!tranzel::IsGB2312Code(g, 1)) continue;
    char32_t u = gbk.dbl[((g >> 8) - 0x81) * 256 + (g & 0xFF)];
    if (!u) continue;
    std::vector<unsigned> cands;
    auto add = [&](char32_t c) {
      unsigned b = big5.code2(c);
      if (tranzel::IsBig5Code(b) && std::find(cands.begin(), cands.end(), b) == cands.end())
        cands.push_back(b);
    };
    auto it = st_chars.find(U32(1, u));
    if (it != st_chars.end()) {
      for (const U32& t : it->second)
        if (t.size() == 1) add(tw(t)[0]), add(t[0]);
      const unsigned own = big5.code2(u);
      if (tranzel::IsBig5Code(own) && std::find(it->second.begin(), it->second.end(), U32(1, u)) != it->second.end())
        character_forms.emplace_back(static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(own));
    }
    add(u);
    // A character with no other form that Big5 lacks (着, 爲, 衆) takes the
    // form Taiwan writes it in, which Big5 holds.
    add(tw(U32(1, u))[0]);
    if (!cands.empty()) g2b[g] = cands;
  }
  for (unsigned b = 0xA140; b <= 0xF9FE; ++b) {
    if (!tranzel::IsBig5Code(b)) continue;
    char32_t u = big5.dbl[((b >> 8) - 0x81) * 256 + (b & 0xFF)];
    if (!u) continue;
    unsigned g = 0;
    auto it = ts_chars.find(U32(1, u));
    if (it != ts_chars.end())
      for (const U32& s : it->second)
        if (!g && s.size() == 1) g = gbk.code2(s[0]);
    if (!g) g = gbk.code2(u);
    if (tranzel::IsGB2312Code(g, 1)) b2g[b] = g;
  }
  // Big5 characters that code page 936 has no two-byte code for and GB18030
  // has (€: Big5 A3E1, GB18030 A2E3; 936 writes it as the single byte 0x80,
  // which a table of two-byte codes cannot): that code, both ways, instead
  // of □.
  CodePageData gb18030("GB18030");
  for (unsigned b = 0xA140; b <= 0xF9FE; ++b) {
    if (!tranzel::IsBig5Code(b) || b2g.count(b)) continue;
    const char32_t u = big5.dbl[((b >> 8) - 0x81) * 256 + (b & 0xFF)];
    if (!u) continue;
    const unsigned g = gb18030.code2(u);
    if (!tranzel::IsGB2312Code(g, 1) || gbk.dbl[((g >> 8) - 0x81) * 256 + (g & 0xFF)]) continue;
    b2g[b] = g;
    if (!g2b.count(g)) g2b[g] = {b};
  }
  // The ETen extension's ①-⑩, ⑴-⑽ and ⅰ-ⅹ (C6A1-C6BE), which Big5 files
  // hold in the first row that code page 950 leaves to the Private Use
  // Area: Big5 to GB gives them their GB codes instead of □. The table's
  // GB to Big5 keeps □ for them, since a user-defined code is no character
  // to Unicode (the clipboard and the windows would show the Private Use
  // Area); the character pass takes them back to their codes, so that a
  // GB file written with them reads back as it was.
  std::set<unsigned> big5_to_gb_only;
  for (unsigned k = 0; k < 30; ++k) {
    const char32_t u = k < 10 ? 0x2460 + k : k < 20 ? 0x2474 + (k - 10) : 0x2170 + (k - 20);
    const unsigned g = gbk.code2(u);
    if (!tranzel::IsGB2312Code(g, 1) || g2b.count(g)) continue;
    b2g[0xC6A1 + k] = g;
    big5_to_gb_only.insert(g);
    character_forms.emplace_back(static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(0xC6A1 + k));
  }
  // Lines: the preferred Big5 first, then every Big5 code whose preferred GB
  // is this line's. A line whose first code belongs to another GB code comes
  // early, so that the line of that GB code overwrites it.
  std::map<unsigned, std::vector<unsigned>> lines;
  for (auto& [g, c] : g2b) lines[g].push_back(c[0]);
  for (unsigned g : big5_to_gb_only) lines[g].push_back(tranzel::kBig5WhiteSquare);
  for (auto& [b, g] : b2g) {
    auto& l = lines[g];
    if (std::find(l.begin(), l.end(), b) == l.end()) l.push_back(b);
  }
  // A line's first code also sets the reverse entry of that code; when that
  // code belongs to another GB code, this line must come before that GB
  // code's line, which sets it right. Each line has at most one such
  // successor, so lines are emitted farthest from the end of their chain
  // first; a chain that closes on itself keeps one wrong reverse entry.
  std::map<unsigned, unsigned> next;  // gb -> gb whose line must follow
  for (auto& [g, l] : lines) {
    auto it = b2g.find(l[0]);
    if (it != b2g.end() && it->second != g && lines.count(it->second)) next[g] = it->second;
  }
  std::map<unsigned, int> depth;
  for (auto& [g, l] : lines) {
    int d = 0;
    std::set<unsigned> path{g};
    for (unsigned x = g; next.count(x) && path.insert(next[x]).second; x = next[x]) ++d;
    depth[g] = d;
  }
  std::vector<unsigned> order;
  for (auto& [g, l] : lines) order.push_back(g);
  std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return depth[a] > depth[b]; });
  std::string strtbl;
  for (unsigned g : order) {
    strtbl += two(g);
    for (unsigned b : lines[g]) strtbl += two(b);
    strtbl += '\n';
  }

  CodeTables tables;
  if (tables.load(strtbl).kind != tranzel::TableLoadProblem::None) {
    std::cerr << "tranzel_gen: the table resource does not load\n";
    return 1;
  }
  int wrong = 0;
  for (auto& [b, g] : b2g)
    if (tables.big5_to_gb(b) != g) ++wrong;
  std::cerr << "tranzel_gen: " << wrong << " Big5 codes without their preferred GB code\n";

  // --- Detection lists -----------------------------------------------------
  auto list = [&](const char* file, CodePageData& cp) {
    std::string text = read_text(src + "/" + file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    auto bytes = cp.encode(u32(text));
    if (!bytes || bytes->size() != 244) {
      std::cerr << "tranzel_gen: " << file << " must hold 122 double-byte characters\n";
      std::exit(1);
    }
    return *bytes;
  };
  const std::string testtbl1 = list("testtbl1.txt", big5), testtbl2 = list("testtbl2.txt", gbk);

  // --- Fix lists -----------------------------------------------------------
  auto table = [&](const std::string& in, tranzel::Direction d) {
    std::string out;
    tables.table_pass(in, d, out);
    return out;
  };
  RowSet b5fix;
  std::vector<std::string> b5_right;
  for (auto& [s, ts] : st_phrases) {
    auto gb = gbk.encode(s);
    auto target = big5.encode(tw(ts[0]));
    if (!gb || !target) continue;
    std::string from = table(*gb, tranzel::GbToBig5);
    if (from != *target) b5fix.add(from, *target);
    else b5_right.push_back(from);
  }
  add_blockers(b5fix, b5_right);

  RowSet gbfix;
  std::vector<std::string> gb_right;
  for (auto& [t, ss] : ts_phrases) {
    auto target = gbk.encode(ss[0]);
    if (!target) continue;
    for (const U32& form : {t, tw(t)}) {
      auto b5 = big5.encode(form);
      if (!b5) continue;
      std::string from = table(*b5, tranzel::Big5ToGb);
      if (from != *target) gbfix.add(from, *target);
      else gb_right.push_back(from);
    }
  }
  add_blockers(gbfix, gb_right);

  // Regional terms: the source as GB text of the mainland term comes out of
  // the table pass, the target the Taiwan term.
  // A Taiwan term of one character for a longer mainland term shares the
  // character with other words (埠 is also a wharf: 商埠, 埠頭), and the GB
  // side reads each row backwards: such a term goes only in the phrases
  // that hold it, each with its context, never on the character alone.
  const std::map<U32, std::vector<std::pair<U32, U32>>> in_context = {
      {U"端口",
       {{U"通信端口", U"通訊埠"}, {U"連接端口", U"連接埠"}, {U"並行端口", U"平行埠"}, {U"網絡端口", U"網路埠"},
        {U"端口號", U"埠號"}}},
  };
  // A regional term is also a piece of everyday words, and the GB side
  // reads every row backwards (執行 -> 运行, 檔案 -> 文件, 程式 -> 程序):
  // phrases that keep such a piece as it is, or that are a term of their
  // own, go in too, each with its context. The fix pass tries the longest
  // source first, so they win over the term inside them. (Mainland term,
  // Taiwan term), in traditional characters as OpenCC's TWPhrases.
  const std::vector<std::pair<U32, U32>> kept_in_context = {
      {U"執行死刑", U"執行死刑"}, {U"依法執行", U"依法執行"}, {U"強制執行", U"強制執行"},
      {U"理查德", U"理查德"},     {U"建立外交", U"建立外交"}, {U"建立關係", U"建立關係"},
      {U"方程式", U"方程式"},     {U"傳送門", U"傳送門"},     {U"人事檔案", U"人事檔案"},
      {U"檔案館", U"檔案館"},     {U"參考資料", U"參考資料"}, {U"存儲設備", U"儲存裝置"},
      {U"卜算子", U"卜算子"},     {U"紅頭文件", U"紅頭文件"}, {U"短信息", U"短信息"},
      {U"法律程序", U"法律程序"}, {U"訴訟程序", U"訴訟程序"},
  };
  // Mainland terms of OpenCC's list that are no words (原代碼 beside 源代碼
  // and 源碼 for 原始碼): backwards they would win over the words.
  const std::set<U32> not_words = {U"原代碼"};
  std::vector<std::pair<U32, U32>> regional;
  for (auto& [k, vs] : tw_phrases) {
    if (not_words.count(k)) continue;
    if (vs[0].size() == 1 && k.size() > 1) {
      if (auto it = in_context.find(k); it != in_context.end())
        regional.insert(regional.end(), it->second.begin(), it->second.end());
      else
        std::cerr << "tranzel_gen: a regional term of one character left out\n";
      continue;
    }
    regional.emplace_back(k, vs[0]);
  }
  RowSet stfix;
  for (auto& [k, v] : kept_in_context) {
    auto b5 = big5.encode(tw(k));
    auto target = big5.encode(tw(v));
    if (!b5 || !target) {
      std::cerr << "tranzel_gen: a phrase kept in context has no Big5 form\n";
      return 1;
    }
    stfix.add(table(table(*b5, tranzel::Big5ToGb), tranzel::GbToBig5), *target);
  }
  for (auto& [k, v] : regional) {
    auto b5 = big5.encode(tw(k));
    auto target = big5.encode(tw(v));
    if (!b5 || !target) continue;
    std::string from = table(table(*b5, tranzel::Big5ToGb), tranzel::GbToBig5);
    if (from != *target) stfix.add(from, *target);
  }

  auto titles = [&](const char* a, const char* b, CodePageData& cp) {
    return tranzel::join_comma_text({*cp.encode(u32(a)), *cp.encode(u32(b))});
  };
  write_bytes(out_dir + "/b5fix.dat", fix_list_file(titles("搜尋", "替換成", big5), b5fix.rows));
  write_bytes(out_dir + "/GBfix.dat", fix_list_file(titles("搜寻", "替换成", gbk), gbfix.rows));
  write_bytes(out_dir + "/STfix.dat", fix_list_file(titles("大陸用語", "台灣用語", big5), stfix.rows));
  std::cerr << "tranzel_gen: b5fix " << b5fix.rows.size() << ", GBfix " << gbfix.rows.size()
            << ", STfix " << stfix.rows.size() << " rows; table " << lines.size() << " lines\n";

  // --- Resources -------------------------------------------------------------
  std::ostringstream o;
  o << "// Generated by tranzel_gen from iconv's CP936 and CP950 and OpenCC's data.\n"
       "#include \"convert/src/resources.h\"\n\nnamespace tranzel::res {\n\n";
  emit_bytes(o, "kStrTbl", strtbl, false);
  o << "const std::size_t kStrTblSize = " << strtbl.size() << ";\n";
  // The two tables as the library reads them, made from that resource.
  emit_u16(o, "kGbToBig5ByCode", tables.lookup(tranzel::GbToBig5).by_code, tranzel::kByCodeEntries);
  emit_u16(o, "kBig5ToGbByCode", tables.lookup(tranzel::Big5ToGb).by_code, tranzel::kByCodeEntries);
  o << "const CodePair kGbCharacterForms[] = {";
  for (auto& [g, b] : character_forms) o << "{" << g << "," << b << "},";
  if (character_forms.empty()) o << "{0,0}";
  o << "};\nconst std::size_t kGbCharacterFormCount = " << character_forms.size() << ";\n";
  emit_bytes(o, "kTestTbl1", testtbl1, true);
  emit_bytes(o, "kTestTbl2", testtbl2, true);
  emit_u16(o, "kCp936Single", gbk.single, 128);
  emit_u16(o, "kCp936Double", gbk.dbl.data(), gbk.dbl.size());
  emit_u16(o, "kCp950Single", big5.single, 128);
  emit_u16(o, "kCp950Double", big5.dbl.data(), big5.dbl.size());
  emit_overrides(o, "kCp936Override", gbk.overrides);
  emit_overrides(o, "kCp950Override", big5.overrides);
  o << "\n}  // namespace tranzel::res\n";
  write_bytes(res_cpp, o.str());
  return 0;
}
