namespace tallyweave {}
