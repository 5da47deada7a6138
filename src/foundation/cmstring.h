// The library's text class: an owned, zero-terminated buffer of exactly its length plus
// one, with the length kept beside it. Every change makes a new buffer through
// create_ptr, so running out of memory ends in the fatal report.
//
// The length is 16 bits: a text is at most kMaxLength characters, and what would go
// beyond is left off.
#pragma once

#include <cstdint>

class string {
  public:
    static constexpr uint16_t kMaxLength = 65534;

    char* text;
    uint16_t length;

    string();
    string(const char* source);
    string(const string& other); // a copy with a buffer of its own
    ~string();

    char* value() const { return text; }
    void destroy();
    string& clear();
    string& change(const char* source);

    string& operator=(const string& other);
    string& operator=(const char* source);
    string& operator=(const char ch);

    bool operator==(const string& other) const;
    bool operator<(const string& other) const;
    bool operator<=(const string& other) const;

    string& operator+=(const string& other);
    string& operator+=(const char* source);
    string& operator+=(const char ch);
    string& operator+=(const int n);   // removes the first n characters
    string& operator-=(const short n); // removes the last n characters
    string& operator--();              // removes the last character
};

// Character by character, as signed 8-bit values: the difference at the first place
// where the texts differ, 0 for equal texts, -1024 when an argument or its text is null.
int strcmp(const string* a, const string* b);
int strcmp(const string* a, const char* b);
// The same with A to Z taken as a to z.
int stricmp(const string* a, const string* b);

// Letters A to Z to a to z (or back) in place; null for a null string or text.
string* lcase(string* s);
string* ucase(string* s);

string operator+(const string& a, const string& b);
string operator+(const string& a, const char ch);
string operator+(const char ch, const string& a);
string operator+(const string& a, const char* source);
string operator+(const char* source, const string& a);
string operator+(const string& a, const int n); // a without its first n characters
