function lab = rgb_to_lab(rgb)
% RGB_TO_LAB  CIE L*a*b* (D65 white) of sRGB colours, one per row of RGB
%   (doubles in [0, 1]). L* runs from 0 to 100; a* and b* mostly within +-100.
linear = rgb / 12.92;
curved = rgb > 0.04045;
linear(curved) = ((rgb(curved) + 0.055) / 1.055) .^ 2.4;
xyz = linear * [0.4124564 0.2126729 0.0193339
                0.3575761 0.7151522 0.1191920
                0.1804375 0.0721750 0.9503041];
xyz = bsxfun(@rdivide, xyz, [0.95047 1 1.08883]);
f = xyz .^ (1 / 3);
small = xyz <= (6 / 29) ^ 3;
f(small) = xyz(small) / (3 * (6 / 29) ^ 2) + 4 / 29;
lab = [116 * f(:, 2) - 16, 500 * (f(:, 1) - f(:, 2)), 200 * (f(:, 2) - f(:, 3))];
end
