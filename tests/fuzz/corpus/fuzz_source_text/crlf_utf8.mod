% Größe 😀
module m
	apply once r
end.
