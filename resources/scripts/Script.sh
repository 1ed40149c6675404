#!/bin/sh
# Brings up the voice assistant so that the operator can ask it a question.
open -a Siri
echo "assistant opened"
