#pragma once
// The request header block: lines separated by CR LF, each normally "Name: value". The block is
// composed from the caller's extra lines, a fixed set of default lines and the caller's cookie
// string, and goes to the transport unchanged. Nothing checks the caller's lines.

#include "base/text.h"

// Composes the block, in this order:
//  1. `requestHeaders` followed by CR LF (nothing when it is empty).
//  2. Only when `completeHeaders`: each default line below whose search key is not found
//     anywhere in the block so far (plain substring search ignoring case), followed by CR LF:
//       "User-Agent: "       User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)
//       "Accept: "           Accept: text/html, application/xhtml+xml, */*
//       "Accept-Encoding: "  Accept-Encoding: gbk, GB2312
//       "Accept-Language: "  Accept-Language: zh-cn
//       "Content-Type:"      Content-Type: application/x-www-form-urlencoded   (method 1, POST, only)
//       "Cache-Control: "    Cache-Control: no-cache
//  3. Only when `normalizeHeaderNames`: NormalizeHeaderNames, which also drops the final CR LF.
//  4. When the first line starting with "Connection" has the value "keep-alive" (exact case),
//     every "Connection: keep-alive" followed by CR LF is removed; one at the very end stays.
//  5. When the block holds no "Cookie:" in any case and `cookies` is not empty: CR LF, then
//     "Cookie: " + cookies (or `cookies` alone when it already holds "Cookie:"), then CR LF.
// `method` is the request method index (0 GET, 1 POST, 2 HEAD, ...).
Text ComposeRequestHeaders(const Text& requestHeaders, const Text& cookies, int method,
                           bool completeHeaders, bool normalizeHeaderNames);

// The block with each header name capitalised word by word: the first byte of the name and the
// first byte after each "-" in it become upper case when they are a-z; nothing else changes.
// Lines without a colon (empty lines included) are dropped, and the result has no final CR LF.
Text NormalizeHeaderNames(const Text& block);

// Text with its first byte upper-cased when it is a-z; empty stays empty.
Text CapitalizeFirst(const Text& text);

// The value of the first line of `block` whose first bytes are `name` (case matters; a longer
// name that begins with `name` matches too): the text after the last "name: " in that line,
// empty when the line lacks it. Empty when no line matches.
Text HeaderValue(const Text& block, const Text& name);
