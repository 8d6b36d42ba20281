// Fuzz target: the --keys script parser given any text. A script that parses must parse to
// the same tokens again when its tokens' own texts are joined with single blanks; one that
// does not parse must say which token is wrong.
#include <string>

#include "fuzz_check.h"
#include "fuzz_targets.h"
#include "host/key_script.h"

namespace fuzzing {

void fuzz_key_script(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto tokens = host::parse_key_script(script, &error);
  if (!tokens) {
    fuzz_expect(error.find('\'') != std::string::npos, "a bad script without the token named");
    return;
  }
  std::string again;
  for (const host::KeyToken& t : *tokens) {
    fuzz_expect(!t.text.empty(), "an empty token");
    if (!again.empty()) again += ' ';
    again += t.text;
  }
  std::string error2;
  const auto tokens2 = host::parse_key_script(again, &error2);
  fuzz_expect(tokens2.has_value() && tokens2->size() == tokens->size(),
              "a script's own tokens do not parse again");
  for (size_t i = 0; i < tokens->size(); ++i) {
    const host::KeyToken &a = (*tokens)[i], &b = (*tokens2)[i];
    fuzz_expect(a.kind == b.kind && a.code == b.code && a.ms == b.ms && a.file == b.file,
                "a token parses differently the second time");
    if (a.kind == host::KeyToken::Kind::kWait)
      fuzz_expect(a.ms <= 24u * 3600u * 1000u, "a wait longer than a day");
  }
}

}  // namespace fuzzing
