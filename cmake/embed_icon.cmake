# Writes INPUT's bytes into OUTPUT as the embedded program icon.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Rendered from assets/icon.svg.\n#include \"app/embedded_icon.h\"\n\nnamespace velkin {\n\nnamespace {\nconst uint8_t kIcon[] = {${bytes}};\n}\n\nconst uint8_t* embedded_icon_png() { return kIcon; }\nsize_t embedded_icon_png_size() { return ${size}; }\n\n}  // namespace velkin\n")
