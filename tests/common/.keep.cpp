// tests/common
